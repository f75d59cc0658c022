#pragma once
// Every size the built-in engine caps or switches at, in one place. No real
// document comes near a cap; hostile files go far past them, and are refused
// in words before they take the memory of this process or the office's.
#include <QtGlobal>

namespace vm::engines::builtin {

// A whole package, as a file.
inline constexpr qint64 kMaxPackageBytes = 1LL << 30;
// What all of a package's entries inflate to together.
inline constexpr qint64 kMaxInflatedTotal = 2LL << 30;
// An entry may inflate this much before its ratio counts...
inline constexpr qint64 kRatioFreeBytes = 16LL << 20;
// ...and past that only by this factor: real XML compresses 10 to 50 times.
inline constexpr qint64 kMaxInflationRatio = 200;

// The property parts (meta.xml, core.xml, custom.xml) and the package's own
// XML (manifest, content types, relationships) are read into memory; no
// real document comes near this, a ZIP bomb does.
inline constexpr qint64 kMaxInflatedXml = 16 * 1024 * 1024;
// A mimetype entry names a media type: a few dozen bytes.
inline constexpr qint64 kMaxMimetype = 1024;

// meta.xml and the manifest hold a few levels and a few hundred elements; an
// office reading a million nested ones runs out of memory and ends.
inline constexpr int kMaxXmlDepth = 64;
inline constexpr qint64 kMaxXmlElements = 200000;

// Flat files up to this size are read (into memory, whole); a larger one is
// no document's properties worth a whole parse.
inline constexpr qint64 kMaxFlatFile = 512 * 1024 * 1024;

// Packages up to this size are read into memory whole, larger ones where they
// lie, so that what an open package holds stays small (tests and the fuzzer
// lower it; see OdfPackage::SetReadWholeUpTo).
inline constexpr qint64 kReadWholeUpTo = 1024 * 1024;

// New XML up to this size is stored: deflating a meta.xml of a few kilobytes
// took a sixth of the CPU a small package's save costs, to spare a few
// hundred bytes.
inline constexpr qsizetype kStoreXmlUpTo = 64 * 1024;

}  // namespace vm::engines::builtin
