#pragma once
// Points the program folder at a test's folder for one scope, and back at the
// real one when the scope ends, also when a failed check leaves it early.

#include <string>

#include "FuncObjects.h"

class TAppPathScope {
  public:
    explicit TAppPathScope(const std::string& folder) { TAppFunc::SetAppPath(folder); }
    ~TAppPathScope() { TAppFunc::SetAppPath(""); }
    TAppPathScope(const TAppPathScope&) = delete;
    TAppPathScope& operator=(const TAppPathScope&) = delete;
};
