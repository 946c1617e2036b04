/*
 * Opens the library with RTLD_NOW, so a missing dependency or symbol fails here rather than at its
 * first call, and RTLD_LOCAL, so its symbols stay out of other libraries' lookups; every failure
 * is kept in error_.
 */
#include "SiblingLibrary.h"

#include <dlfcn.h>

TSiblingLibrary::TSiblingLibrary(const std::string& absolutePath, bool holdsQt) {
    if (absolutePath.empty() || absolutePath.front() != '/') {
        error_ = "'" + absolutePath + "' is not an absolute path";
        return;
    }
    handle_ = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL | (holdsQt ? RTLD_NODELETE : 0));
    if (handle_ == nullptr) {
        const char* why = dlerror();
        error_ = why ? why : "cannot load '" + absolutePath + "'";
    }
}

TSiblingLibrary::~TSiblingLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
}

void* TSiblingLibrary::RawSymbol(const char* name) {
    if (handle_ == nullptr) return nullptr;
    // Clears any older error, so the dlerror below reports this lookup alone.
    dlerror();
    void* symbol = dlsym(handle_, name);
    if (symbol == nullptr) {
        const char* why = dlerror();
        error_ = why ? why : std::string("no entry ") + name;
    }
    return symbol;
}
