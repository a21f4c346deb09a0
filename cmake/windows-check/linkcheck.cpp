// Links the network side of the streaming library for Windows: a data source with its connection,
// link and Winsock transport, the runtime's log and the key table. Built, never run here.

#include "swplay/keyboard.h"
#include "swplay/swdatasource.h"
#include "swplay/swdatasourcelistener.h"
#include "swplay/swruntime.h"

int main()
{
    SWRuntime::getInstance()->init(0, ".");
    SWDataSourceListener listener;
    SWDataSource source(1, &listener);
    source.setLoginParams("127.0.0.1", 9, 1, "session", "pad", 0);
    source.startStreaming();
    source.sendKeyEvent(3, Keyboard::GetInstance()->getKeyCode(0x41));
    return source.stop();
}
