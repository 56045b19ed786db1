// Must not compile: the euro sign is not in code page 866.
#include "platform/core/cp866.h"

using namespace quern::literals;

std::string price() { return "5 €"_cp; }
