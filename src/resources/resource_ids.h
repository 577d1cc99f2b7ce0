#pragma once

// Shared by the resource script and the code that loads the resources.

// The program's icon group; the number is the one Windows uses for an application's icon.
#define PARLUNE_ICON_ID 32512
