/*
 * GCC's runtime header plus the associated-object functions it lacks, which
 * RuntimeShim.m implements for the tests.
 */
#ifndef TRESSEL_TEST_OBJC_RUNTIME_H
#define TRESSEL_TEST_OBJC_RUNTIME_H

#include_next <objc/runtime.h>

typedef unsigned long objc_AssociationPolicy;

enum {
    OBJC_ASSOCIATION_ASSIGN = 0,
    OBJC_ASSOCIATION_RETAIN_NONATOMIC = 1,
    OBJC_ASSOCIATION_COPY_NONATOMIC = 3,
    OBJC_ASSOCIATION_RETAIN = 01401,
    OBJC_ASSOCIATION_COPY = 01403
};

void objc_setAssociatedObject(id object, const void *key, id value,
                              objc_AssociationPolicy policy);
id objc_getAssociatedObject(id object, const void *key);

#endif
