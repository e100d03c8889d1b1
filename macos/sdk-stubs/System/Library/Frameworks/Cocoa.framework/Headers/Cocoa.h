/* The part of Foundation and AppKit that the window style patch uses. */
#ifndef TRESSEL_STUB_COCOA_H
#define TRESSEL_STUB_COCOA_H

#include <objc/objc.h>

typedef unsigned long NSUInteger;

__attribute__((objc_root_class))
@interface NSObject {
    Class isa;
}
+ (id)alloc;
- (id)init;
- (oneway void)release;
@end

@interface NSResponder : NSObject
@end

@interface NSWindow : NSResponder
- (void)setStyleMask:(NSUInteger)styleMask;
@end

@interface NSPanel : NSWindow
@end

#endif
