#pragma once

// The profile branch's page lives with its feature; this name stays for the router's includes.
#include "features/profile/screens/profile_landing.h"
