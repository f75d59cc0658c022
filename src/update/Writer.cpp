#include "update/Writer.h"

#include "shell/Failure.h"

namespace vm {

office::PropertyValue MakePropertyValue(const QString& name, const office::Any& value) {
  const std::shared_ptr<office::ServiceManager> manager = office::bridge().CreateServiceManager();
  if (!manager) throw Failure(QStringLiteral("Object variable or With block variable not set"));
  office::PropertyValue record = manager->newPropertyValue();
  record.Name = name;
  record.Value = value;
  return record;
}

}  // namespace vm
