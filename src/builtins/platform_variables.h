// The operating-system built-in variables, all read-only: os_type, os_device, os_version,
// os_browser, browser_width and browser_height. Registered last by the global family.
#pragma once

void InitHobbVariables();
