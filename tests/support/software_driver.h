#pragma once

namespace testsupport {

// Mesa unloads its software driver when the last display using it closes; the
// memory the driver still holds then looks leaked to the leak checker, with no
// module left to name it. Kept loaded, the driver's own references to it are
// seen. Returns whether the driver was found.
bool keepSoftwareDriverLoaded();

} // namespace testsupport
