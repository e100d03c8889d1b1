/* Basic Objective-C runtime types (id, Class and SEL are built into the
 * compiler). */
#ifndef TRESSEL_STUB_OBJC_OBJC_H
#define TRESSEL_STUB_OBJC_OBJC_H

#ifndef nil
#define nil ((id)0)
#endif

#endif
