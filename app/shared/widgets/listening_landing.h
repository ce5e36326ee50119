#pragma once

// The listening branch's page now lives with its feature; this name stays for the router until
// pages register themselves.
#include "features/listening/screens/listening_landing.h"
