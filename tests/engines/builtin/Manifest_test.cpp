/*
 * Checks the reader and editor of a package manifest. Parse takes the manifest's XML bytes.
 * rootMediaType, version, lists and encrypted report what it holds, and setRootMediaType,
 * addFileEntry and removeFileEntry edit it in place. changed and Serialize are checked together:
 * edits that only restate what is already there leave changed false and Serialize returning the
 * source bytes exactly, while real edits touch nothing but what they name. Namespaces count by
 * URI, not by prefix, and bytes that are no manifest throw Failure.
 */
#include "engines/builtin/xml/Manifest.h"

#include <gtest/gtest.h>

#include "engines/builtin/Packages.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {
namespace {

TEST(Manifest, ReadsTheRootTypeAndVersion) {
  const Manifest manifest = Manifest::Parse(test::ManifestXml(test::kOts, {"content.xml"}));
  EXPECT_EQ(manifest.rootMediaType(), test::kOts);
  EXPECT_EQ(manifest.version(), "1.3");
  EXPECT_TRUE(manifest.lists("content.xml"));
  EXPECT_FALSE(manifest.lists("meta.xml"));
  EXPECT_FALSE(manifest.encrypted());
}

// The elements are unprefixed under a default namespace while the attributes carry the manifest
// prefix; both bind the same URI, so the root entry and its media type are still found.
TEST(Manifest, ADefaultNamespaceWorksAsAPrefixDoes) {
  const Manifest manifest = Manifest::Parse(
      "<manifest xmlns=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
      "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" version=\"1.2\">"
      "<file-entry manifest:full-path=\"/\" "
      "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/></manifest>");
  EXPECT_EQ(manifest.rootMediaType(), test::kOds);
}

// The encryption-data sits in the content.xml entry, not the root one, and is still enough to mark
// the whole package encrypted.
TEST(Manifest, EncryptionDataAnywhereMeansEncrypted) {
  const Manifest manifest = Manifest::Parse(
      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
      "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"x\"/>"
      "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\">"
      "<manifest:encryption-data manifest:checksum-type=\"SHA1/1K\"/></manifest:file-entry>"
      "</manifest:manifest>");
  EXPECT_TRUE(manifest.encrypted());
}

TEST(Manifest, EditsChangeOnlyWhatTheyName) {
  const QByteArray source = test::ManifestXml(test::kOts, {"content.xml"});
  Manifest manifest = Manifest::Parse(source);
  // Each of these three calls is a no-op: the root is already kOts, content.xml is already listed
  // as text/xml, and absent.xml was never listed.
  manifest.setRootMediaType(test::kOts);
  manifest.addFileEntry("content.xml", "text/xml");
  manifest.removeFileEntry("absent.xml");
  EXPECT_FALSE(manifest.changed());
  EXPECT_EQ(manifest.Serialize(), source);

  manifest.setRootMediaType(test::kOds);
  manifest.addFileEntry("meta.xml", "text/xml");
  manifest.removeFileEntry("content.xml");
  EXPECT_TRUE(manifest.changed());
  // Expected bytes are the source with the root type swapped and the content.xml entry's text
  // replaced, at the same spot, by a meta.xml entry; nothing else may differ.
  QByteArray expected = source;
  expected.replace(test::kOts, test::kOds);
  expected.replace(
      "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>",
      "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>");
  EXPECT_EQ(manifest.Serialize().toStdString(), expected.toStdString());
}

TEST(Manifest, RefusesWhatIsNoManifest) {
  // An unclosed root and a well-formed root outside the manifest namespace are both refused.
  for (const QByteArray& bytes : {QByteArray("<manifest:manifest"), QByteArray("<a/>")}) {
    EXPECT_THROW(Manifest::Parse(bytes), Failure);
  }
}

}  // namespace
}  // namespace vm::engines::builtin
