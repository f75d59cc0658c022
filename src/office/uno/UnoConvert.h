/*
 * Carries values between Qt and UNO. QString and OUString both hold UTF-16, so text passes unit by
 * unit with no re-encoding. Bridge Any variants map to UNO Any, PropertyValue records are built
 * with a direct state, and vectors are copied into UNO sequences.
 */
#pragma once
// Texts and values between Qt and UNO.
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/uno/Sequence.hxx>
#include <rtl/ustring.hxx>

#include <QString>

#include "update/OfficeBridge.h"

namespace vm::office {

inline rtl::OUString ToOffice(const QString& text) {
  return rtl::OUString(reinterpret_cast<const sal_Unicode*>(text.utf16()),
                       static_cast<sal_Int32>(text.size()));
}

inline QString FromOffice(const rtl::OUString& text) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getStr()), text.getLength());
}

// Only bool, int16 and QString alternatives are carried; any other alternative becomes an empty
// UNO Any.
inline css::uno::Any ToOffice(const Any& value) {
  if (const auto* flag = std::get_if<bool>(&value)) return css::uno::Any(*flag);
  if (const auto* number = std::get_if<std::int16_t>(&value))
    return css::uno::Any(static_cast<sal_Int16>(*number));
  if (const auto* text = std::get_if<QString>(&value)) return css::uno::Any(ToOffice(*text));
  return css::uno::Any();
}

inline css::beans::PropertyValue Record(const rtl::OUString& name, const css::uno::Any& value) {
  css::beans::PropertyValue record;
  record.Name = name;
  record.Value = value;
  // DIRECT_VALUE marks the value as explicitly given.
  record.State = css::beans::PropertyState_DIRECT_VALUE;
  return record;
}

template <typename T>
css::uno::Sequence<T> ToSequence(const std::vector<T>& items) {
  // Copies the items; the size is cast to sal_Int32.
  return css::uno::Sequence<T>(items.data(), static_cast<sal_Int32>(items.size()));
}

}  // namespace vm::office
