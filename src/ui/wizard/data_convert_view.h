#pragma once
// Views wrap the controls of one page area: they fill and read them, check the user's input and
// turn the controls' own events into one change notification. Event handlers are kept by
// "control.event" name, so loading values into the controls can switch them off and back on
// without blocking any widget's signals.
#include <QObject>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/class_registry.h"

namespace pelmora {

using TNotifyEvent = std::function<void(QObject* sender)>;

// An unsorted list from a key to a handler: Add appends even for a key already present, Get
// answers the first entry of the key.
class TNotifyEventMap {
public:
  void Add(const std::string& key, TNotifyEvent handler) { entries_.emplace_back(key, std::move(handler)); }
  TNotifyEvent Get(const std::string& key) const;
  int Count() const { return static_cast<int>(entries_.size()); }

private:
  std::vector<std::pair<std::string, TNotifyEvent>> entries_;
};

class TDataConvertView : public TObject {
public:
  TNotifyEvent OnChange;

  // Checks the user's input; on failure shows a message, focuses the control and answers false.
  virtual bool CheckInput() { return true; }

  // Connects a control's signal to the handler slot "control.event" and puts handler into it.
  // The signal reaches the handler only while the slot holds it.
  template <class Control, class Signal>
  void SetControlEvent(Control* control, Signal signal, const std::string& eventName, TNotifyEvent handler) {
    const std::string key = KeyOf(control, eventName);
    handlers_[key] = std::move(handler);
    QObject::connect(control, signal, control, [this, key, control] { FireEvent(key, control); });
  }
  // Adds the slot to the events that DisableControlEvents switches off.
  void RegisterControlEvent(QObject* control, const std::string& eventName);
  void DisableControlEvents();
  void EnableControlEvents();
  bool EventsDisabled() const { return eventsDisabled_; }
  const std::vector<std::pair<std::string, QObject*>>& RegisteredEvents() const { return registeredEvents_; }

  void DoChange(QObject* sender) {
    if (OnChange) OnChange(sender);
  }

  // Event slots emptied while the view's controls are filled by the program; restored afterwards.
  class TEventsSuppressed {
  public:
    explicit TEventsSuppressed(TDataConvertView& view) : view_(view) { view_.DisableControlEvents(); }
    ~TEventsSuppressed() { view_.EnableControlEvents(); }

  private:
    TDataConvertView& view_;
  };

private:
  static std::string KeyOf(QObject* control, const std::string& eventName);
  void FireEvent(const std::string& key, QObject* sender);

  std::vector<std::pair<std::string, QObject*>> registeredEvents_;
  std::map<std::string, TNotifyEvent> handlers_;
  TNotifyEventMap savedHandlers_;
  bool eventsDisabled_ = false;
};

}  // namespace pelmora
