// Linked into the LV2 manifest helper: before its main() runs, point HOME at a
// fresh temporary folder; the folder goes again when the helper exits.
#include "common/TemporaryHome.h"

namespace
{
const tonvik::TemporaryHome throwAwayHome ("tonvik-build-home");
} // namespace
