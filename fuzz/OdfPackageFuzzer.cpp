// libFuzzer target: opens any bytes as a package, reads its properties, sets
// new ones and rewrites it; the rewritten package must pass libzip's strict
// reading, open again and read back what was set. Refusals (vm::Failure) are fine, anything else is a find.
#include <zip.h>

#include <cstdint>
#include <cstdlib>

#include "engine/Keywords.h"
#include "engines/builtin/MetaXml.h"
#include "engines/builtin/OdfPackage.h"
#include "engines/builtin/XmlTree.h"
#include "shell/Failure.h"

using namespace vm::engines::builtin;

namespace {

constexpr MetaProperty kProperties[] = {MetaProperty::Title, MetaProperty::Subject,
                                        MetaProperty::Keywords, MetaProperty::Description};

void Check(bool condition) {
  if (!condition) std::abort();
}

// libzip's strict reading: local headers agree with the directory.
bool Consistent(const QByteArray& zip) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(zip.constData(), zip.size(), 0, &error);
  zip_t* archive =
      source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) {
    if (source) zip_source_free(source);
    return false;
  }
  zip_discard(archive);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // A text from the input's last bytes, so that odd texts get tried too.
  QString fromInput = QString::fromUtf8(bytes.right(48));
  if (FindUnstorableCharacter(fromInput) >= 0) fromInput = QStringLiteral("plain");
  const QString texts[] = {fromInput, QStringLiteral(" a ,b,,\tc\r\n"), QString(),
                           QStringLiteral("<&>\"'\r\n\ttab ]]>")};
  try {
    const auto package = OdfPackage::OpenBytes(bytes, QStringLiteral("fuzz.ods"));
    MetaXml meta = package->metaXml() ? MetaXml::Parse(*package->metaXml())
                                      : MetaXml::Empty(package->odfVersion());
    for (MetaProperty property : kProperties) meta.value(property);
    for (int i = 0; i < 4; ++i) meta.set(kProperties[i], texts[i]);
    const QByteArray rewritten = package->SaveBytes(meta.Serialize());
    Check(Consistent(rewritten));

    const auto again = OdfPackage::OpenBytes(rewritten, QStringLiteral("out.ods"));
    Check(!again->isTemplate() && again->metaXml().has_value());
    const MetaXml check = MetaXml::Parse(*again->metaXml());
    Check(check.value(MetaProperty::Title) == texts[0]);
    Check(check.value(MetaProperty::Subject) == texts[1]);
    Check(check.value(MetaProperty::Keywords) ==
          vm::engine::JoinKeywords(vm::engine::SplitKeywords(texts[2])));
    Check(check.value(MetaProperty::Description) == texts[3]);
  } catch (const vm::Failure&) {
  }
  return 0;
}
