/*
 * Builds one name-and-value record from a service manager made for this call alone; when no
 * manager is made, a Failure is thrown rather than an empty record returned.
 */
#include "update/Writer.h"

#include "shell/Failure.h"
#include "shell/Texts.h"

namespace vm {

bridge::PropertyValue MakePropertyValue(const QString& name, const bridge::Any& value) {
  const std::shared_ptr<bridge::ServiceManager> manager = bridge::bridge().CreateServiceManager();
  if (!manager) throw Failure(Text::kObjectNotSet);
  bridge::PropertyValue record = manager->newPropertyValue();
  record.Name = name;
  record.Value = value;
  return record;
}

}  // namespace vm
