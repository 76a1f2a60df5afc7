// Whether a file can be handed to the system loader without harm.
//
// A shared object cut short (a partial copy, a full disk) passes the loader's
// first checks and then faults inside it, with SIGBUS, when it touches a page
// the file no longer has. So the file is read first: an ELF shared object of
// this program's class and byte order, as long as every table and segment its
// program headers name.
#pragma once

#include <QString>

namespace zelk {

// Empty when the file is sound, else why not, as a clause ("it is not an
// ELF shared object").
QString elfProblem(const QString& path);

} // namespace zelk
