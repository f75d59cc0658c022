/*
 * Converts text between Qt and UNO strings, and builds the property records and sequences that the
 * office's calls take, all inline.
 */
#pragma once
// Texts and values between Qt and UNO.
#include <QString>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/uno/Sequence.hxx>
#include <rtl/ustring.hxx>
#include <vector>

namespace vm::engines::office {

// Both string types hold UTF-16 code units, so the units pass over unchanged; the length counts
// units, so a surrogate pair counts as two.
inline rtl::OUString ToOffice(const QString& text) {
  return rtl::OUString(reinterpret_cast<const sal_Unicode*>(text.utf16()),
                       static_cast<sal_Int32>(text.size()));
}

inline QString FromOffice(const rtl::OUString& text) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getStr()), text.getLength());
}

inline css::beans::PropertyValue Record(const rtl::OUString& name, const css::uno::Any& value) {
  css::beans::PropertyValue record;
  record.Name = name;
  record.Value = value;
  record.State = css::beans::PropertyState_DIRECT_VALUE;
  return record;
}

template <typename T>
css::uno::Sequence<T> ToSequence(const std::vector<T>& items) {
  return css::uno::Sequence<T>(items.data(), static_cast<sal_Int32>(items.size()));
}

}  // namespace vm::engines::office
