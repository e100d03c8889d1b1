/*
 * What the tests need from Apple's Objective-C runtime and Foundation that
 * GCC's runtime does not provide: a reference-counted NSObject and associated
 * objects that are released with their owner. Single-threaded, like the tests.
 */

#import "RuntimeShim.h"

#include <stdio.h>
#include <stdlib.h>

typedef struct {
    id owner;
    const void *key;
    id value;
    objc_AssociationPolicy policy;
} Association;

static Association *associations;
static unsigned associationCount;
static unsigned associationCapacity;

typedef struct {
    Class cls;
    unsigned long live;
} InstanceCount;

static InstanceCount instanceCounts[64];
static unsigned instanceCountsUsed;

static void shimFatal(const char *message)
{
    fprintf(stderr, "runtime shim: %s\n", message);
    abort();
}

static InstanceCount *countFor(Class cls, int create)
{
    for (unsigned i = 0; i < instanceCountsUsed; i++)
        if (instanceCounts[i].cls == cls)
            return &instanceCounts[i];
    if (!create)
        return NULL;
    if (instanceCountsUsed == sizeof instanceCounts / sizeof instanceCounts[0])
        shimFatal("too many classes");
    instanceCounts[instanceCountsUsed].cls = cls;
    instanceCounts[instanceCountsUsed].live = 0;
    return &instanceCounts[instanceCountsUsed++];
}

static int retainsValue(objc_AssociationPolicy policy)
{
    switch (policy) {
    case OBJC_ASSOCIATION_ASSIGN:
        return 0;
    case OBJC_ASSOCIATION_RETAIN_NONATOMIC:
    case OBJC_ASSOCIATION_RETAIN:
        return 1;
    case OBJC_ASSOCIATION_COPY_NONATOMIC:
    case OBJC_ASSOCIATION_COPY:
        shimFatal("copying associations are not supported");
    default:
        shimFatal("unknown association policy");
    }
    return 0;
}

static void removeAssociationAt(unsigned index)
{
    for (unsigned i = index + 1; i < associationCount; i++)
        associations[i - 1] = associations[i];
    associationCount--;
}

static int findAssociation(id owner, const void *key)
{
    for (unsigned i = 0; i < associationCount; i++)
        if (associations[i].owner == owner && associations[i].key == key)
            return (int)i;
    return -1;
}

void objc_setAssociatedObject(id object, const void *key, id value,
                              objc_AssociationPolicy policy)
{
    int retain = retainsValue(policy);
    int index = findAssociation(object, key);
    id old = nil;
    int oldRetained = 0;

    if (retain && value != nil)
        [value retain];
    if (index >= 0) {
        old = associations[index].value;
        oldRetained = retainsValue(associations[index].policy);
        if (value == nil) {
            removeAssociationAt((unsigned)index);
        } else {
            associations[index].value = value;
            associations[index].policy = policy;
        }
    } else if (value != nil) {
        if (associationCount == associationCapacity) {
            associationCapacity = associationCapacity ? 2 * associationCapacity : 16;
            associations = realloc(associations,
                                   associationCapacity * sizeof *associations);
            if (associations == NULL)
                shimFatal("out of memory");
        }
        associations[associationCount++] =
            (Association){ object, key, value, policy };
    }
    if (oldRetained && old != nil)
        [old release];
}

id objc_getAssociatedObject(id object, const void *key)
{
    int index = findAssociation(object, key);
    return index >= 0 ? associations[index].value : nil;
}

unsigned shimAssociationCount(id owner)
{
    unsigned n = 0;
    for (unsigned i = 0; i < associationCount; i++)
        if (associations[i].owner == owner)
            n++;
    return n;
}

id shimAssociatedObject(id owner, unsigned index, objc_AssociationPolicy *policy)
{
    for (unsigned i = 0; i < associationCount; i++) {
        if (associations[i].owner != owner)
            continue;
        if (index-- == 0) {
            if (policy)
                *policy = associations[i].policy;
            return associations[i].value;
        }
    }
    return nil;
}

unsigned long shimLiveInstances(Class cls)
{
    InstanceCount *count = countFor(cls, 0);
    return count ? count->live : 0;
}

/* Releases what owner's associations retain, as the runtime does when an
 * object is deallocated. */
static void removeAssociationsOf(id owner)
{
    for (;;) {
        unsigned i = 0;
        while (i < associationCount && associations[i].owner != owner)
            i++;
        if (i == associationCount)
            return;
        Association gone = associations[i];
        removeAssociationAt(i);
        if (retainsValue(gone.policy))
            [gone.value release];
    }
}

@implementation NSObject

+ (id)alloc
{
    NSObject *object = class_createInstance(self, 0);
    if (object == nil)
        shimFatal("class_createInstance failed");
    object->extraReferences = 0;
    countFor(self, 1)->live++;
    return object;
}

+ (Class)class
{
    return self;
}

- (id)init
{
    return self;
}

- (id)retain
{
    extraReferences++;
    return self;
}

- (oneway void)release
{
    if (extraReferences == 0)
        [self dealloc];
    else
        extraReferences--;
}

- (NSUInteger)retainCount
{
    return extraReferences + 1;
}

- (void)dealloc
{
    removeAssociationsOf(self);
    InstanceCount *count = countFor(object_getClass(self), 0);
    if (count == NULL || count->live == 0)
        shimFatal("dealloc of an object that is not alive");
    count->live--;
    object_dispose(self);
}

@end

@implementation NSResponder
@end
