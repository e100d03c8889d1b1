#pragma once

#include <string>

// Standard error without the lines that JDK 21 and later print at every
// start under Wine, which lacks two calls the VM makes (process group
// affinity; job object information, on the launcher's child road). The
// number of such lines varies from run to run; every other line stays.
std::string withoutWineVmWarnings(const std::string& err);
