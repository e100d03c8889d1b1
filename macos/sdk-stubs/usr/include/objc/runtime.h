/* Associated objects of the Objective-C runtime library (libobjc). */
#ifndef TRESSEL_STUB_OBJC_RUNTIME_H
#define TRESSEL_STUB_OBJC_RUNTIME_H

#include <objc/objc.h>

/* The calls below attach a value to an object under a key, compared by address; the policy decides
   whether it is retained, copied or merely stored. */
typedef unsigned long objc_AssociationPolicy;

enum {
    OBJC_ASSOCIATION_ASSIGN = 0,
    OBJC_ASSOCIATION_RETAIN_NONATOMIC = 1,
    OBJC_ASSOCIATION_COPY_NONATOMIC = 3,
    /* The leading zero makes this octal: 01401 is 0x301. */
    OBJC_ASSOCIATION_RETAIN = 01401,
    OBJC_ASSOCIATION_COPY = 01403
};

#ifdef __cplusplus
extern "C" {
#endif

void objc_setAssociatedObject(id object, const void *key, id value,
                              objc_AssociationPolicy policy);
id objc_getAssociatedObject(id object, const void *key);

#ifdef __cplusplus
}
#endif

#endif
