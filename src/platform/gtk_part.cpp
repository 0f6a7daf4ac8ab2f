// Loading the GTK part: the module beside the program, as $ORIGIN finds
// libpellix.so, opened once and never closed.
#include "gtk_part.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace platform::detail {

GtkPart* loadGtkPart() {
    static GtkPart* const part = []() -> GtkPart* {
        // The folder of the program itself, wherever it was started from. Named
        // from /proc/self/exe rather than by "$ORIGIN": a sanitizer's dlopen
        // takes "$ORIGIN" for the folder of its own runtime library.
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        const std::string file = error ? std::string("$ORIGIN/") + kGtkPartFile
                                       : (self.parent_path() / kGtkPartFile).string();
        void* module = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
        void* entry = module ? dlsym(module, kGtkPartEntry) : nullptr;
        if (!entry) {
            std::fprintf(stderr, "VOMBRA Nivra: the display library cannot be loaded: %s\n",
                         dlerror());
            return nullptr;
        }
        return reinterpret_cast<GtkPart* (*)()>(entry)();
    }();
    return part;
}

GtkPart& gtkPart() {
    GtkPart* part = loadGtkPart();
    if (!part) std::exit(1);
    return *part;
}

}  // namespace platform::detail
