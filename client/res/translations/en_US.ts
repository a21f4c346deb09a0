<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>DropHighlight</name>
    <message>
        <source>Drop to send to the phone&apos;s downloads</source>
        <translation>Drop to send to the phone&apos;s downloads</translation>
    </message>
</context>
<context>
    <name>FileProgressPanel</name>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>%1% (%2 more waiting)</source>
        <translation>%1% (%2 more waiting)</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
</context>
<context>
    <name>FileSendControl</name>
    <message>
        <source>%1 is not a file; only files can be sent to the phone</source>
        <translation>%1 is not a file; only files can be sent to the phone</translation>
    </message>
    <message>
        <source>The phone is not connected; %1 was not sent</source>
        <translation>The phone is not connected; %1 was not sent</translation>
    </message>
    <message>
        <source>This phone does not take files; nothing was sent</source>
        <translation>This phone does not take files; nothing was sent</translation>
    </message>
    <message>
        <source>The name of %1 is too long for the phone</source>
        <translation>The name of %1 is too long for the phone</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 cannot be read: %2</translation>
    </message>
    <message>
        <source>%1 could not be read to the end; it was not sent</source>
        <translation>%1 could not be read to the end; it was not sent</translation>
    </message>
    <message>
        <source>Sent %1 to the phone</source>
        <translation>Sent %1 to the phone</translation>
    </message>
    <message>
        <source>Sent %1 to the phone as %2</source>
        <translation>Sent %1 to the phone as %2</translation>
    </message>
    <message>
        <source>The phone refused the name %1: %2</source>
        <translation>The phone refused the name %1: %2</translation>
    </message>
    <message>
        <source>%1 is larger than the phone takes: %2</source>
        <translation>%1 is larger than the phone takes: %2</translation>
    </message>
    <message>
        <source>The phone is receiving another file; %1 was not sent</source>
        <translation>The phone is receiving another file; %1 was not sent</translation>
    </message>
    <message>
        <source>Sending %1 was interrupted: %2</source>
        <translation>Sending %1 was interrupted: %2</translation>
    </message>
    <message>
        <source>The phone has no room for %1: %2</source>
        <translation>The phone has no room for %1: %2</translation>
    </message>
    <message>
        <source>The phone refused %1: %2</source>
        <translation>The phone refused %1: %2</translation>
    </message>
    <message>
        <source>Sending %1 was cancelled</source>
        <translation>Sending %1 was cancelled</translation>
    </message>
    <message>
        <source>Sending %1 was interrupted: the connection to the phone was lost</source>
        <translation>Sending %1 was interrupted: the connection to the phone was lost</translation>
    </message>
</context>
<context>
    <name>KaMainWindow</name>
    <message>
        <source>The update could not be verified, so nothing was installed.</source>
        <translation>The update could not be verified, so nothing was installed.</translation>
    </message>
</context>
<context>
    <name>KaMaskTipsDialog</name>
    <message>
        <source>Hints</source>
        <translation>Hints</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
</context>
<context>
    <name>KaUpdateDialog</name>
    <message>
        <source>Downloading the new version, please wait...</source>
        <translation>Downloading the new version, please wait...</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>The new version is ready, install now?</source>
        <translation>The new version is ready, install now?</translation>
    </message>
    <message>
        <source>Install now</source>
        <translation>Install now</translation>
    </message>
    <message>
        <source>Installation is automatic when closing the app</source>
        <translation>Installation is automatic when closing the app</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>The update could not be verified, so nothing was installed.</source>
        <translation>The update could not be verified, so nothing was installed.</translation>
    </message>
    <message>
        <source>The update could not be downloaded.</source>
        <translation>The update could not be downloaded.</translation>
    </message>
    <message>
        <source>Version %1 is not newer than the installed version %2, so nothing was installed.</source>
        <translation>Version %1 is not newer than the installed version %2, so nothing was installed.</translation>
    </message>
    <message>
        <source>%1 of %2, %3/s</source>
        <translation>%1 of %2, %3/s</translation>
    </message>
    <message>
        <source>%1, %2/s</source>
        <translation>%1, %2/s</translation>
    </message>
</context>
<context>
    <name>LoadingPage</name>
    <message>
        <source>Initialising</source>
        <translation>Initialising</translation>
    </message>
</context>
<context>
    <name>MenuBar</name>
    <message>
        <source>Home page</source>
        <translation>Home page</translation>
    </message>
    <message>
        <source>Volume up</source>
        <translation>Volume up</translation>
    </message>
    <message>
        <source>Volume down</source>
        <translation>Volume down</translation>
    </message>
    <message>
        <source>Screen capture</source>
        <translation>Screen capture</translation>
    </message>
    <message>
        <source>Screen Rotate</source>
        <translation>Screen Rotate</translation>
    </message>
    <message>
        <source>Key editing</source>
        <translation>Key editing</translation>
    </message>
    <message>
        <source>Apply Key Binding with One Click</source>
        <translation>Apply Key Binding with One Click</translation>
    </message>
    <message>
        <source>Key mapping is on: switch it off (Ctrl+Alt+K)</source>
        <translation>Key mapping is on: switch it off (Ctrl+Alt+K)</translation>
    </message>
    <message>
        <source>Key mapping is off: switch it on (Ctrl+Alt+K)</source>
        <translation>Key mapping is off: switch it on (Ctrl+Alt+K)</translation>
    </message>
    <message>
        <source>Keyboard shortcuts (F1)</source>
        <translation>Keyboard shortcuts (F1)</translation>
    </message>
    <message>
        <source>More functions</source>
        <translation>More functions</translation>
    </message>
</context>
<context>
    <name>SingleController</name>
    <message>
        <source>The service sent no connection for this device</source>
        <translation>The service sent no connection for this device</translation>
    </message>
</context>
<context>
    <name>StatsOverlay</name>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>received %1 fps  %2 kbit/s</source>
        <translation>received %1 fps  %2 kbit/s</translation>
    </message>
    <message>
        <source>painted  %1 fps</source>
        <translation>painted  %1 fps</translation>
    </message>
    <message>
        <source>round trip %1 ms  lag %2 ms</source>
        <translation>round trip %1 ms  lag %2 ms</translation>
    </message>
    <message>
        <source>device target %1 kbit/s</source>
        <translation>device target %1 kbit/s</translation>
    </message>
    <message>
        <source>link %1 kbit/s  queue %2 ms  unsent %3 KiB</source>
        <translation>link %1 kbit/s  queue %2 ms  unsent %3 KiB</translation>
    </message>
    <message>
        <source>input to frame %1</source>
        <translation>input to frame %1</translation>
    </message>
    <message>
        <source>decode %1 ms  convert %2 ms</source>
        <translation>decode %1 ms  convert %2 ms</translation>
    </message>
    <message>
        <source>level %1  %2x%3</source>
        <translation>level %1  %2x%3</translation>
    </message>
    <message>
        <source>fixed</source>
        <translation>fixed</translation>
    </message>
    <message>
        <source>reconnections %1</source>
        <translation>reconnections %1</translation>
    </message>
</context>
<context>
    <name>StandbyWidget</name>
    <message>
        <source>Not operating for a long time, has entered standby mode</source>
        <translation>Not operating for a long time, has entered standby mode</translation>
    </message>
    <message>
        <source>(standby mode can reduce traffic consumption, and applications within the device will continue to run)</source>
        <translation>(standby mode can reduce traffic consumption, and applications within the device will continue to run)</translation>
    </message>
    <message>
        <source>Resume use</source>
        <translation>Resume use</translation>
    </message>
    <message>
        <source>Exit device</source>
        <translation>Exit device</translation>
    </message>
    <message>
        <source>(After exiting the device, the application within the device will continue to run)</source>
        <translation>(After exiting the device, the application within the device will continue to run)</translation>
    </message>
</context>
<context>
    <name>ScreenCapture</name>
    <message>
        <source>Save File</source>
        <translation>Save File</translation>
    </message>
    <message>
        <source>Image(*.jpg *.png)</source>
        <translation>Image(*.jpg *.png)</translation>
    </message>
    <message>
        <source>Screenshot %1</source>
        <translation>Screenshot %1</translation>
    </message>
</context>
<context>
    <name>SubController</name>
    <message>
        <source>%1d %2h %3min %4s</source>
        <translation>%1d %2h %3min %4s</translation>
    </message>
    <message>
        <source>Monthly</source>
        <translation>Monthly</translation>
    </message>
    <message>
        <source>Weekly</source>
        <translation>Weekly</translation>
    </message>
    <message>
        <source>Daily</source>
        <translation>Daily</translation>
    </message>
    <message>
        <source>Hourly</source>
        <translation>Hourly</translation>
    </message>
    <message>
        <source>Yearly</source>
        <translation>Yearly</translation>
    </message>
    <message>
        <source>Trial</source>
        <translation>Trial</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>Free</translation>
    </message>
</context>
<context>
    <name>GroupFileSend</name>
    <message>
        <source>removed from the group</source>
        <translation>removed from the group</translation>
    </message>
    <message>
        <source>Files are still being sent to the group; drop again when they are done</source>
        <translation>Files are still being sent to the group; drop again when they are done</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>not connected, or it takes no files</source>
        <translation>not connected, or it takes no files</translation>
    </message>
    <message>
        <source>the name of %1 is too long for the phone</source>
        <translation>the name of %1 is too long for the phone</translation>
    </message>
    <message>
        <source>%1 cannot be read</source>
        <translation>%1 cannot be read</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 files</translation>
    </message>
    <message>
        <source>Sent %1 to %2 of %3 devices</source>
        <translation>Sent %1 to %2 of %3 devices</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>and %1 more</translation>
    </message>
</context>
<context>
    <name>KeyMapMode</name>
    <message>
        <source>Key mapping on</source>
        <translation>Key mapping on</translation>
    </message>
    <message>
        <source>Key mapping off</source>
        <translation>Key mapping off</translation>
    </message>
</context>
<context>
    <name>ShortcutsDialog</name>
    <message>
        <source>Show this list of keyboard shortcuts</source>
        <translation>Show this list of keyboard shortcuts</translation>
    </message>
    <message>
        <source>Full screen on and off</source>
        <translation>Full screen on and off</translation>
    </message>
    <message>
        <source>Take a screenshot</source>
        <translation>Take a screenshot</translation>
    </message>
    <message>
        <source>Start and stop recording the screen</source>
        <translation>Start and stop recording the screen</translation>
    </message>
    <message>
        <source>Show and hide the stream statistics</source>
        <translation>Show and hide the stream statistics</translation>
    </message>
    <message>
        <source>Paste the computer's clipboard text on the phone</source>
        <translation>Paste the computer's clipboard text on the phone</translation>
    </message>
    <message>
        <source>Switch key mapping off and on</source>
        <translation>Switch key mapping off and on</translation>
    </message>
    <message>
        <source>Record a macro, and stop recording</source>
        <translation>Record a macro, and stop recording</translation>
    </message>
    <message>
        <source>Play a macro</source>
        <translation>Play a macro</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>Keyboard shortcuts</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
</context>
</TS>
