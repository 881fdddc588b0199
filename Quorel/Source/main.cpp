// The kiosk: the kit's global objects, then the entry routine.
#include "platform/gui/Application.h"
#include "Quorel/Source/Quorel.h"

int main(int argc, char** argv) {
  kit::startApplication(argc, argv);
  static quorel::TAppData appData;
  kit::installAppData(&appData);
  quorel::MAIN();
  kit::installAppData(nullptr);
  return 0;
}
