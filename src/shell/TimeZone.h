#pragma once

namespace vm {

// While TZ is unset, the C library looks at the zone file again on every
// conversion to local time: a file status read for each file time the zip
// library writes and each reading of the clock, thousands in a batch. Naming
// the same file in TZ keeps the same zone and reads it once. Call first thing
// in main, before any thread starts. A TZ the user set is left alone.
void ReadTimeZoneOnce();

}  // namespace vm
