#pragma once
// One document loaded in the office, behind the engine's document interface.
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/Sequence.hxx>
#include <memory>

#include "engine/Engine.h"
#include "engines/office/OfficeSession.h"

namespace vm::engines::office {

// Loads localPath hidden in the session's office.
std::unique_ptr<engine::Document> LoadDocument(std::shared_ptr<OfficeSession> session,
                                               const QString& localPath, double pauseAfterSave);

// The arguments every document is loaded with: hidden (a headless office
// crashes on a visible document), a template as itself (not as a new untitled
// document that loses its author and dates), no macros run and no links
// updated from outside.
css::uno::Sequence<css::beans::PropertyValue> LoadArguments();

// Why the office returned no document for a file it was asked to open.
QString WhyNotOpened(const QString& localPath);

}  // namespace vm::engines::office
