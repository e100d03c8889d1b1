/*
 * Behaviour of the window style mask patch, run on GCC's Objective-C runtime.
 *
 * macos/windowmask/WindowStyleMaskPatch.m is compiled unchanged into this
 * program. NSWindow below stands in for AppKit's and records every
 * -setStyleMask: that reaches it; AWTWindow_Normal and AWTWindow_Panel stand
 * in for the Java runtime's classes and have a -setStyleMask: of their own,
 * which the patch must replace.
 */

#import <Cocoa/Cocoa.h>
#import <objc/runtime.h>
#import "RuntimeShim.h"

#include <stdio.h>

enum {
    TITLED = 0x0001,
    CLOSABLE = 0x0002,
    MINIATURIZABLE = 0x0004,
    RESIZABLE = 0x0008,
    FULL_SIZE = 0x8000,
    PINNED = TITLED | FULL_SIZE
};
static const NSUInteger ALL = ~(NSUInteger)0;

/* ---- Stand-ins for the window classes ---------------------------------- */

typedef struct {
    id window;
    NSUInteger mask;
} AppliedMask;

/* Every mask that reached NSWindow's -setStyleMask:, in order. */
static AppliedMask applied[64];
static unsigned appliedCount;

/* Calls of the runtime classes' own -setStyleMask:. */
static unsigned ownSetStyleMaskCalls;

@implementation NSWindow
- (void)setStyleMask:(NSUInteger)styleMask
{
    if (appliedCount < sizeof applied / sizeof applied[0])
        applied[appliedCount] = (AppliedMask){ self, styleMask };
    appliedCount++;
}
@end

@implementation NSPanel
@end

@interface AWTWindow_Normal : NSWindow
@end

@interface AWTWindow_Panel : NSPanel
@end

@implementation AWTWindow_Normal
- (void)setStyleMask:(NSUInteger)styleMask
{
    ownSetStyleMaskCalls++;
    [super setStyleMask:styleMask];
}
@end

@implementation AWTWindow_Panel
- (void)setStyleMask:(NSUInteger)styleMask
{
    ownSetStyleMaskCalls++;
    [super setStyleMask:styleMask];
}
@end

@interface AWTWindow_Normal (WindowStyleMaskPatch)
- (void)setStyleMaskOverride:(NSUInteger)mask;
@end

@interface AWTWindow_Panel (WindowStyleMaskPatch)
- (void)setStyleMaskOverride:(NSUInteger)mask;
@end

@interface WindowStyleMaskPatchMaskHolder : NSObject
- (NSUInteger)specifiedMask;
@end

/* ---- Reporting -------------------------------------------------------- */

static unsigned passed, failed;
static int currentFailed;
static const char *currentName;
static const char *currentClass;

static void begin(const char *name, Class cls)
{
    currentName = name;
    currentClass = cls ? class_getName(cls) : NULL;
    currentFailed = 0;
    appliedCount = 0;
    ownSetStyleMaskCalls = 0;
}

static void fail(const char *what, unsigned long got, unsigned long want)
{
    if (currentClass)
        printf("FAIL  %s [%s]: %s: got %#lx, expected %#lx\n",
               currentName, currentClass, what, got, want);
    else
        printf("FAIL  %s: %s: got %#lx, expected %#lx\n",
               currentName, what, got, want);
    currentFailed = 1;
}

static void expect(const char *what, unsigned long got, unsigned long want)
{
    if (got != want)
        fail(what, got, want);
}

static void end(void)
{
    expect("calls of the class's own -setStyleMask:", ownSetStyleMaskCalls, 0);
    if (currentFailed) {
        failed++;
    } else {
        passed++;
        if (currentClass)
            printf("ok    %s [%s]\n", currentName, currentClass);
        else
            printf("ok    %s\n", currentName);
    }
}

static id newWindow(Class cls)
{
    return [[cls alloc] init];
}

/* ---- Mask sequences on one window ------------------------------------- */

enum Op { END, SET, OVERRIDE };

typedef struct {
    enum Op op;
    NSUInteger mask;
    NSUInteger applied; /* what NSWindow must receive */
} Step;

typedef struct {
    const char *name;
    Step steps[8];
} SequenceCase;

static const SequenceCase sequenceCases[] = {
    { "without an override every mask passes unchanged", {
        { SET, 0, 0 },
        { SET, TITLED | FULL_SIZE, TITLED | FULL_SIZE },
        { SET, TITLED | CLOSABLE | RESIZABLE, TITLED | CLOSABLE | RESIZABLE },
        { SET, FULL_SIZE, FULL_SIZE },
        { SET, ALL, ALL } } },
    { "titled override keeps the title bar and no full-size view", {
        { OVERRIDE, TITLED | RESIZABLE, TITLED | RESIZABLE },
        { SET, FULL_SIZE | CLOSABLE, TITLED | CLOSABLE },
        { SET, 0, TITLED },
        { SET, TITLED | FULL_SIZE | MINIATURIZABLE, TITLED | MINIATURIZABLE },
        { SET, ALL, ALL & ~(NSUInteger)FULL_SIZE } } },
    { "full-size override keeps the full-size view and no title bar", {
        { OVERRIDE, FULL_SIZE, FULL_SIZE },
        { SET, TITLED | CLOSABLE, FULL_SIZE | CLOSABLE },
        { SET, 0, FULL_SIZE },
        { SET, ALL, ALL & ~(NSUInteger)TITLED } } },
    { "override of 0 keeps both bits clear for good", {
        { OVERRIDE, 0, 0 },
        { SET, TITLED | FULL_SIZE, 0 },
        { SET, TITLED, 0 },
        { SET, ALL, ALL & ~(NSUInteger)PINNED } } },
    { "override is applied verbatim without the previous one", {
        { OVERRIDE, TITLED | FULL_SIZE, TITLED | FULL_SIZE },
        { OVERRIDE, 0x0F00, 0x0F00 },
        { OVERRIDE, ALL, ALL },
        { OVERRIDE, CLOSABLE, CLOSABLE },
        { SET, ALL, ALL & ~(NSUInteger)PINNED } } },
    { "a later override replaces the pinned bits", {
        { OVERRIDE, TITLED, TITLED },
        { SET, FULL_SIZE, TITLED },
        { OVERRIDE, FULL_SIZE | RESIZABLE, FULL_SIZE | RESIZABLE },
        { SET, TITLED | CLOSABLE, FULL_SIZE | CLOSABLE } } },
    { "masks before the first override pass unchanged", {
        { SET, TITLED | FULL_SIZE, TITLED | FULL_SIZE },
        { SET, CLOSABLE, CLOSABLE },
        { OVERRIDE, 0, 0 },
        { SET, TITLED | FULL_SIZE, 0 } } },
};

static void runSequence(const SequenceCase *c, Class cls)
{
    begin(c->name, cls);
    id window = newWindow(cls);
    unsigned n = 0;
    for (const Step *s = c->steps; s->op != END; s++, n++) {
        if (s->op == SET)
            [window setStyleMask:s->mask];
        else
            [window setStyleMaskOverride:s->mask];
        if (appliedCount != n + 1) {
            fail("masks applied after the step", appliedCount, n + 1);
            break;
        }
        char what[64];
        snprintf(what, sizeof what, "step %u (%s %#lx): applied mask", n + 1,
                 s->op == SET ? "setStyleMask:" : "setStyleMaskOverride:",
                 (unsigned long)s->mask);
        expect(what, applied[n].mask, s->applied);
        expect("window that received the mask",
               (unsigned long)applied[n].window, (unsigned long)window);
    }
    [window release];
    end();
}

/* ---- Several windows -------------------------------------------------- */

static void expectApplied(id window, NSUInteger mask)
{
    unsigned before = appliedCount;
    [window setStyleMask:TITLED | FULL_SIZE | CLOSABLE];
    if (appliedCount != before + 1) {
        fail("masks applied by one setStyleMask:", appliedCount - before, 1);
        return;
    }
    expect("applied mask", applied[before].mask, mask);
    expect("window that received the mask",
           (unsigned long)applied[before].window, (unsigned long)window);
}

static void testIndependentWindows(void)
{
    begin("windows keep independent overrides", NULL);
    Class normal = [AWTWindow_Normal class], panel = [AWTWindow_Panel class];
    id titled = newWindow(normal), fullSize = newWindow(panel);
    id plainNormal = newWindow(normal), plainPanel = newWindow(panel);

    [titled setStyleMaskOverride:TITLED];
    [fullSize setStyleMaskOverride:FULL_SIZE];
    expectApplied(titled, TITLED | CLOSABLE);
    expectApplied(fullSize, FULL_SIZE | CLOSABLE);
    expectApplied(plainNormal, TITLED | FULL_SIZE | CLOSABLE);
    expectApplied(plainPanel, TITLED | FULL_SIZE | CLOSABLE);

    [titled setStyleMaskOverride:0];
    expectApplied(fullSize, FULL_SIZE | CLOSABLE);
    expectApplied(titled, CLOSABLE);

    [titled release];
    [fullSize release];
    [plainNormal release];
    [plainPanel release];
    end();
}

/* ---- Ownership of the holder ------------------------------------------ */

static void expectOneHolder(id window, id *holder)
{
    objc_AssociationPolicy policy = 99;
    id found = shimAssociatedObject(window, 0, &policy);
    expect("objects associated with the window", shimAssociationCount(window), 1);
    expect("class of the associated object",
           (unsigned long)(found ? object_getClass(found) : Nil),
           (unsigned long)objc_getClass("WindowStyleMaskPatchMaskHolder"));
    expect("association policy", policy, OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    expect("references to the holder", found ? [found retainCount] : 0, 1);
    if (*holder)
        expect("holder after a further override", (unsigned long)found,
               (unsigned long)*holder);
    *holder = found;
}

static void testHolderLifetime(Class cls)
{
    begin("the window owns its only holder and releases it", cls);
    Class holderClass = objc_getClass("WindowStyleMaskPatchMaskHolder");
    expect("holders left by earlier windows", shimLiveInstances(holderClass), 0);

    id window = newWindow(cls);
    [window setStyleMask:ALL];
    expect("associations without an override", shimAssociationCount(window), 0);
    expect("holders without an override", shimLiveInstances(holderClass), 0);

    id holder = nil;
    [window setStyleMaskOverride:TITLED | RESIZABLE];
    expectOneHolder(window, &holder);
    expect("recorded mask", holder ? [holder specifiedMask] : 0, TITLED | RESIZABLE);

    [window setStyleMask:FULL_SIZE];
    [window setStyleMaskOverride:FULL_SIZE];
    [window setStyleMaskOverride:CLOSABLE];
    expectOneHolder(window, &holder);
    expect("recorded mask", holder ? [holder specifiedMask] : 0, CLOSABLE);
    expect("holders with one window", shimLiveInstances(holderClass), 1);

    [window release];
    expect("windows after release", shimLiveInstances(cls), 0);
    expect("holders after the window's release", shimLiveInstances(holderClass), 0);

    id windows[5];
    for (unsigned i = 0; i < 5; i++) {
        windows[i] = newWindow(cls);
        [windows[i] setStyleMaskOverride:i];
        [windows[i] setStyleMaskOverride:i + 1];
    }
    expect("holders with five windows", shimLiveInstances(holderClass), 5);
    for (unsigned i = 0; i < 5; i++)
        [windows[i] release];
    expect("holders after five windows' release", shimLiveInstances(holderClass), 0);
    end();
}

int main(void)
{
    Class classes[] = { [AWTWindow_Normal class], [AWTWindow_Panel class] };

    for (unsigned c = 0; c < 2; c++)
        for (unsigned i = 0; i < sizeof sequenceCases / sizeof sequenceCases[0]; i++)
            runSequence(&sequenceCases[i], classes[c]);
    testIndependentWindows();
    for (unsigned c = 0; c < 2; c++)
        testHolderLifetime(classes[c]);

    printf("%u passed, %u failed\n", passed, failed);
    return failed ? 1 : 0;
}
