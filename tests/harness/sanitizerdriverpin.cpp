// Under AddressSanitizer only: keeps Mesa's Vulkan software driver loaded for the whole run.
//
// LeakSanitizer checks at exit, after the Vulkan loader has unloaded the driver with the
// instance. What the driver's globals still point to then looks leaked, with its frames in
// a module that is gone (no suppression can name it). Loaded once more with RTLD_NODELETE,
// the driver stays mapped, so those blocks stay reachable and are not reported. A build
// without the sanitizer, or a machine without the driver, does nothing here.
#if defined(__SANITIZE_ADDRESS__)
#  include <dlfcn.h>

namespace {
[[maybe_unused]] void *const pinnedVulkanDriver = dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
}
#endif
