# Source files of the streaming library, relative to this folder: one list per kind, shared by the
# library's own build and the Windows cross-compile check (cmake/windows-check). A file that is in
# no list is not built.

# The wire protocol (swplay_wire): plain C++17.
set(SWPLAY_WIRE_SOURCES
    wire/bytereader.cpp wire/bytereader.h wire/bytewriter.cpp wire/bytewriter.h wire/decoder.cpp
    wire/decoder.h wire/encoder.cpp wire/encoder.h wire/message.cpp wire/message.h wire/utf8.cpp
    wire/utf8.h wire/validator.cpp wire/validator.h)

# The library's parts that build on every system without FFmpeg's headers.
set(SWPLAY_PORTABLE_SOURCES
    include/swplay/accessunitobserver.h include/swplay/datasource.h include/swplay/filetransfer.h
    include/swplay/keyboard.h include/swplay/mutex.h include/swplay/soundpacketobserver.h include/swplay/soundsink.h
    include/swplay/streamsink.h include/swplay/swdatasource.h include/swplay/swdatasourcelistener.h
    include/swplay/swplayer.h include/swplay/swruntime.h include/swplay/swsendbatch.h include/swplay/swtouchevent.h
    include/swplay/videodisplay.h include/swplay/videodisplaywinbase.h include/swplay/videolevel.h
    src/connection.cpp src/connection.h src/connector.cpp src/decodepool.cpp src/decodepool.h src/filepump.cpp src/filepump.h
    src/keyboard.cpp src/levelcontroller.cpp src/levelcontroller.h
    src/link.cpp src/link.h src/linkhandler.h src/linkstats.cpp src/linkstats.h src/logger.cpp
    src/logger.h src/networkloop.cpp src/networkloop.h src/outbox.cpp src/outbox.h src/packetqueue.cpp src/packetqueue.h
    src/playerpipeline.cpp src/playerpipeline.h src/poller.cpp src/sendqueue.cpp src/sendqueue.h src/swdatasource.cpp
    src/steadyclock.h src/swdatasourcelistener.cpp src/swplayer.cpp src/swruntime.cpp src/swsendbatch.cpp
    src/transport.h
    src/videodisplaywinbase.cpp src/zeropages.h src/h264decoder.h src/frameconverter.h src/latestpicture.h
    src/sounddecoder.h)

# The parts that include the codec libraries' headers (libavcodec, libavutil, libswscale, libopus).
set(SWPLAY_AV_SOURCES src/frameconverter.cpp src/h264decoder.cpp src/latestpicture.cpp src/sounddecoder.cpp)

# The transport of each operating system (behind src/transport.h).
set(SWPLAY_POSIX_SOURCES src/transport_posix.cpp)
set(SWPLAY_WINDOWS_SOURCES src/transport_win.cpp)
# What only Linux offers (the network wait on epoll, pages given back: behind src/transport.h and
# src/zeropages.h), and the same for the other POSIX systems and for every system but Linux.
set(SWPLAY_LINUX_SOURCES src/poller_linux.cpp src/zeropages_linux.cpp)
set(SWPLAY_OTHER_POSIX_SOURCES src/poller_posix.cpp)
set(SWPLAY_NOT_LINUX_SOURCES src/zeropages_other.cpp)
