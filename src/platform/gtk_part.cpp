// Loading the GTK part: the module beside the program, as $ORIGIN finds
// libpellix.so, opened once and never closed.
#include "gtk_part.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform::detail {

GtkPart* loadGtkPart() {
    static GtkPart* const part = []() -> GtkPart* {
        // "$ORIGIN" is the folder of the program itself, wherever it was started from.
        const std::string file = std::string("$ORIGIN/") + kGtkPartFile;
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
