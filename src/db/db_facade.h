#pragma once
// What the main window asks of one database: its kind factory's connection state and title.
#include <string>

namespace pelmora {

class TDBObjectFactory;

class TDBFacade {
public:
  void SetFactory(TDBObjectFactory* factory) { factory_ = factory; }  // not owned
  TDBObjectFactory* GetFactory() const { return factory_; }
  // Disconnects (and closes the tunnel); true when the connection is no longer connected.
  bool Logoff();
  bool IsConnected() const;
  // The dictionary's title of the connection ("user@server:port:database", a SQLite file path).
  std::string GetConnectionTitle() const;

private:
  TDBObjectFactory* factory_ = nullptr;
};

}  // namespace pelmora
