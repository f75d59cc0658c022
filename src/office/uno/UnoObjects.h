#pragma once
// The bridge's objects over one office session: what the batch run calls.
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/uno/Sequence.hxx>

#include <memory>

#include "office/uno/OfficeSession.h"
#include "update/OfficeBridge.h"

namespace vm::office {

std::shared_ptr<ServiceManager> MakeServiceManager(std::shared_ptr<OfficeSession> session);

// The arguments every document is loaded with, after the given ones: hidden
// (a headless office crashes on a visible document), a template as itself
// (not as a new untitled document that loses its author and dates), no macros
// run and no links updated from outside.
css::uno::Sequence<css::beans::PropertyValue> LoadArguments(const PropertyValues& given);

// Why the office returned no document for a file it was asked to open.
QString WhyNotOpened(const QString& localPath);

}  // namespace vm::office
