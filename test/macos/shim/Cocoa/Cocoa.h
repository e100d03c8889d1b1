/*
 * Test stand-in for the Cocoa declarations the window style patch uses,
 * on top of GCC's Objective-C runtime.
 *
 * NSObject is a minimal reference-counted root class (RuntimeShim.m).
 * NSWindow and NSPanel are only declared here; the test program defines them.
 */
#ifndef TRESSEL_TEST_COCOA_H
#define TRESSEL_TEST_COCOA_H

#include <objc/objc.h>

typedef unsigned long NSUInteger;

__attribute__((objc_root_class))
@interface NSObject {
    Class isa;
    /* References beyond the one from +alloc. */
    unsigned long extraReferences;
}
+ (id)alloc;
+ (Class)class;
- (id)init;
- (id)retain;
- (oneway void)release;
- (NSUInteger)retainCount;
- (void)dealloc;
@end

@interface NSResponder : NSObject
@end

@interface NSWindow : NSResponder
- (void)setStyleMask:(NSUInteger)styleMask;
@end

@interface NSPanel : NSWindow
@end

#endif
