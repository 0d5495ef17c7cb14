#pragma once
// The library's constructor and destructor (load.cpp). They are built into a
// static library linked after every other layer, so the constructor runs once
// the static data of all linked code is initialised.
namespace module {
bool loaderLinked();
}
