#include "update/Writer.h"

#include "shell/Failure.h"
#include "shell/Texts.h"

namespace vm {

office::PropertyValue MakePropertyValue(const QString& name, const office::Any& value) {
  const std::shared_ptr<office::ServiceManager> manager = office::bridge().CreateServiceManager();
  if (!manager) throw Failure(Text::kObjectNotSet);
  office::PropertyValue record = manager->newPropertyValue();
  record.Name = name;
  record.Value = value;
  return record;
}

}  // namespace vm
