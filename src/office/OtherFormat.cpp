/*
 * Tells whether a failure is the built-in package reader's OtherFormatFailure, by its dynamic
 * type.
 */
#include "office/OtherFormat.h"

#include "office/builtin/OdfPackage.h"

namespace vm::office {

bool IsOtherFormat(const std::exception& failure) {
  return dynamic_cast<const builtin::OtherFormatFailure*>(&failure) != nullptr;
}

}  // namespace vm::office
