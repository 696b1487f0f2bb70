/*
 * Keeps each control event's handler in a slot named "objectName.event". Signals always reach
 * FireEvent, which runs whatever the slot holds; disabling parks the handlers of the registered
 * slots and empties those slots until they are enabled again.
 */
#include "ui/wizard/data_convert_view.h"

namespace pelmora {

// A key with no entry yields an empty handler.
TNotifyEvent TNotifyEventMap::Get(const std::string& key) const {
  for (const auto& [k, handler] : entries_)
    if (k == key) return handler;
  return {};
}

// Controls that share an object name share the slot of an event.
std::string TDataConvertView::KeyOf(QObject* control, const std::string& eventName) {
  return control->objectName().toStdString() + "." + eventName;
}

void TDataConvertView::RegisterControlEvent(QObject* control, const std::string& eventName) {
  registeredEvents_.emplace_back(KeyOf(control, eventName), control);
}

void TDataConvertView::DisableControlEvents() {
  for (const auto& [key, control] : registeredEvents_) {
    savedHandlers_.Add(key, handlers_[key]);
    handlers_[key] = nullptr;
  }
  eventsDisabled_ = true;
}

void TDataConvertView::EnableControlEvents() {
  for (const auto& [key, control] : registeredEvents_) handlers_[key] = savedHandlers_.Get(key);
  eventsDisabled_ = false;
}

void TDataConvertView::FireEvent(const std::string& key, QObject* sender) {
  auto it = handlers_.find(key);
  if (it != handlers_.end() && it->second) {
    TNotifyEvent handler = it->second;  // the handler may replace its own slot
    handler(sender);
  }
}

}  // namespace pelmora
