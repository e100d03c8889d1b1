/* Inspection hooks of the test runtime shim (RuntimeShim.m). */
#ifndef TRESSEL_TEST_RUNTIME_SHIM_H
#define TRESSEL_TEST_RUNTIME_SHIM_H

#import <Cocoa/Cocoa.h>
#import <objc/runtime.h>

/* Number of objects associated with owner. */
unsigned shimAssociationCount(id owner);

/* The index-th object associated with owner (in order of association) and
 * the policy it was associated with; nil past the end. */
id shimAssociatedObject(id owner, unsigned index, objc_AssociationPolicy *policy);

/* Instances of exactly cls that were allocated and not yet deallocated. */
unsigned long shimLiveInstances(Class cls);

#endif
