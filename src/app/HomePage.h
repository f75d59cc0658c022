#pragma once

namespace vm {

// About one start in a hundred opens the maker's home page with the desktop.
// The draw is returned (1 to 100) so tests can see it.
int VisitHomePageSometimes();

}  // namespace vm
