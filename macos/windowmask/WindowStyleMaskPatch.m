/*
 * Pins two bits of the style mask of the Java runtime's windows.
 *
 * The application calls -setStyleMaskOverride: on a window to choose the
 * title-bar bit and the full-size-content-view bit itself. From then on, every
 * -setStyleMask: that reaches the window (the runtime's own included) keeps
 * those two bits as the override asked and changes only the others. Windows
 * that never got an override are left alone.
 *
 * The categories below are attached by the Objective-C runtime when this
 * library is loaded; there is nothing to call. The two window classes live in
 * the Java runtime's AWT library, which must already be loaded: their symbols
 * are bound by flat lookup across the process.
 *
 * Compiled with manual reference counting.
 */

#import <Cocoa/Cocoa.h>
#import <objc/runtime.h>

/* Defined by the Java runtime; no header of it is available to us. */
@interface AWTWindow_Normal : NSWindow
@end

@interface AWTWindow_Panel : NSPanel
@end

/* Title bar (0x0001) and full-size content view (0x8000). */
static const NSUInteger MY_STYLE_BITS = 0x8001;

/* Only its address is used, as the association key of the holder. */
static char holderKey;

/* Remembers the mask of the last -setStyleMaskOverride: of one window. */
@interface WindowStyleMaskPatchMaskHolder : NSObject {
    NSUInteger specifiedMask;
}
@property (assign) NSUInteger specifiedMask;
@end

@implementation WindowStyleMaskPatchMaskHolder
@synthesize specifiedMask;
@end

@interface AWTWindow_Normal (WindowStyleMaskPatch)
- (void)setStyleMaskOverride:(NSUInteger)mask;
- (void)setStyleMask:(NSUInteger)mask;
@end

@interface AWTWindow_Panel (WindowStyleMaskPatch)
- (void)setStyleMaskOverride:(NSUInteger)mask;
- (void)setStyleMask:(NSUInteger)mask;
@end

/* Records mask as the window's override, creating its holder on first use. */
static void recordOverride(id window, NSUInteger mask)
{
    WindowStyleMaskPatchMaskHolder *holder =
        objc_getAssociatedObject(window, &holderKey);
    if (holder == nil) {
        holder = [[WindowStyleMaskPatchMaskHolder alloc] init];
        objc_setAssociatedObject(window, &holderKey, holder,
                                 OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        /* The association now owns the holder; drop the reference from
         * alloc so the holder goes away with its window. */
        [holder release];
    }
    [holder setSpecifiedMask:mask];
}

/* Returns mask with the pinned bits taken from the window's override, or
 * mask itself when the window has none. */
static NSUInteger pinnedMask(id window, NSUInteger mask)
{
    WindowStyleMaskPatchMaskHolder *holder =
        objc_getAssociatedObject(window, &holderKey);
    if (holder != nil) {
        mask = (mask & ~MY_STYLE_BITS) |
               ([holder specifiedMask] & MY_STYLE_BITS);
    }
    return mask;
}

@implementation AWTWindow_Normal (WindowStyleMaskPatch)

- (void)setStyleMaskOverride:(NSUInteger)mask
{
    recordOverride(self, mask);
    [super setStyleMask:mask];
}

- (void)setStyleMask:(NSUInteger)mask
{
    [super setStyleMask:pinnedMask(self, mask)];
}

@end

@implementation AWTWindow_Panel (WindowStyleMaskPatch)

- (void)setStyleMaskOverride:(NSUInteger)mask
{
    recordOverride(self, mask);
    [super setStyleMask:mask];
}

- (void)setStyleMask:(NSUInteger)mask
{
    [super setStyleMask:pinnedMask(self, mask)];
}

@end
