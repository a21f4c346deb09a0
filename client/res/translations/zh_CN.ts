<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>DropHighlight</name>
    <message>
        <source>Drop to send to the phone&apos;s downloads</source>
        <translation>松开即可发送到手机的下载目录</translation>
    </message>
</context>
<context>
    <name>FileProgressPanel</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>%1% (%2 more waiting)</source>
        <translation>%1%（还有 %2 个等待中）</translation>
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
        <translation>%1 不是文件，只能向手机发送文件</translation>
    </message>
    <message>
        <source>The phone is not connected; %1 was not sent</source>
        <translation>手机未连接，%1 未发送</translation>
    </message>
    <message>
        <source>This phone does not take files; nothing was sent</source>
        <translation>该手机不接收文件，未发送任何内容</translation>
    </message>
    <message>
        <source>The name of %1 is too long for the phone</source>
        <translation>%1 的名称对手机来说太长</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>%1 could not be read to the end; it was not sent</source>
        <translation>%1 无法完整读取，未发送</translation>
    </message>
    <message>
        <source>Sent %1 to the phone</source>
        <translation>已将 %1 发送到手机</translation>
    </message>
    <message>
        <source>Sent %1 to the phone as %2</source>
        <translation>已将 %1 以 %2 发送到手机</translation>
    </message>
    <message>
        <source>The phone refused the name %1: %2</source>
        <translation>手机拒绝了名称 %1：%2</translation>
    </message>
    <message>
        <source>%1 is larger than the phone takes: %2</source>
        <translation>%1 超过了手机可接收的大小：%2</translation>
    </message>
    <message>
        <source>The phone is receiving another file; %1 was not sent</source>
        <translation>手机正在接收另一个文件，%1 未发送</translation>
    </message>
    <message>
        <source>Sending %1 was interrupted: %2</source>
        <translation>发送 %1 时中断：%2</translation>
    </message>
    <message>
        <source>The phone has no room for %1: %2</source>
        <translation>手机没有空间存放 %1：%2</translation>
    </message>
    <message>
        <source>The phone refused %1: %2</source>
        <translation>手机拒绝了 %1：%2</translation>
    </message>
    <message>
        <source>Sending %1 was cancelled</source>
        <translation>已取消发送 %1</translation>
    </message>
    <message>
        <source>Sending %1 was interrupted: the connection to the phone was lost</source>
        <translation>发送 %1 时中断：与手机的连接已断开</translation>
    </message>
</context>
<context>
    <name>GroupController</name>
    <message>
        <source>Temporary grouping</source>
        <translation>临时分组</translation>
    </message>
    <message>
        <source>Save group</source>
        <translation>保存分组</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>The devices could not be opened.</source>
        <translation>无法打开这些设备。</translation>
    </message>
    <message>
        <source>The group could not be opened: %1</source>
        <translation>无法打开分组：%1</translation>
    </message>
    <message>
        <source>The main control device %1 will expire in %2 minutes, which will affect group control operations. Do you want to renew?</source>
        <translation>主控设备 %1 将在 %2 分钟后到期，这会影响群控操作。是否续费？</translation>
    </message>
    <message>
        <source>The controlled device %1 will expire in %2 minutes, which will affect group control operations. Do you want to renew?</source>
        <translation>被控设备 %1 将在 %2 分钟后到期，这会影响群控操作。是否续费？</translation>
    </message>
    <message>
        <source>The master has expired for recycling, shall I reassign the master for you and start again?</source>
        <translation>主控设备已到期并被回收，是否为您重新指定主控设备并重新开始？</translation>
    </message>
    <message>
        <source>Expired device (%1) removed</source>
        <translation>已移除到期设备（%1）</translation>
    </message>
</context>
<context>
    <name>KaAuxiliaryKeyEditor</name>
    <message>
        <source>Add Button Notes</source>
        <translation>添加按键备注</translation>
    </message>
    <message>
        <source>Mouse Sensitivity</source>
        <translation>鼠标灵敏度</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
</context>
<context>
    <name>KaMainWindow</name>
    <message>
        <source>The update could not be verified, so nothing was installed.</source>
        <translation>无法验证此更新，因此未安装任何内容。</translation>
    </message>
</context>
<context>
    <name>KaMainWindowJsApi</name>
    <message>
        <source>Temporary grouping</source>
        <translation>临时分组</translation>
    </message>
</context>
<context>
    <name>KaMaskTipsDialog</name>
    <message>
        <source>Hints</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
</context>
<context>
    <name>KaUpdateDialog</name>
    <message>
        <source>Downloading the new version, please wait...</source>
        <translation>正在下载新版本，请稍候...</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>The new version is ready, install now?</source>
        <translation>新版本已准备就绪，是否立即安装？</translation>
    </message>
    <message>
        <source>Install now</source>
        <translation>立即安装</translation>
    </message>
    <message>
        <source>Installation is automatic when closing the app</source>
        <translation>关闭应用时自动安装</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>The update could not be verified, so nothing was installed.</source>
        <translation>无法验证此更新，因此未安装任何内容。</translation>
    </message>
    <message>
        <source>The update could not be downloaded.</source>
        <translation>无法下载此更新。</translation>
    </message>
    <message>
        <source>Version %1 is not newer than the installed version %2, so nothing was installed.</source>
        <translation>版本 %1 不比已安装的版本 %2 新，因此未安装任何内容。</translation>
    </message>
    <message>
        <source>%1 of %2, %3/s</source>
        <translation>%1 / %2，%3/秒</translation>
    </message>
    <message>
        <source>%1, %2/s</source>
        <translation>%1，%2/秒</translation>
    </message>
</context>
<context>
    <name>KeyMapMode</name>
    <message>
        <source>Tutorial</source>
        <translation>教程</translation>
    </message>
    <message>
        <source>Upload scheme</source>
        <translation>上传方案</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>The current layout is not saved yet. Do you want to save the current keyboard layout</source>
        <translation>当前布局尚未保存。是否保存当前键盘布局</translation>
    </message>
    <message>
        <source>The tutorial is not available</source>
        <translation>教程暂不可用</translation>
    </message>
    <message>
        <source>Operated successfully</source>
        <translation>操作成功</translation>
    </message>
    <message>
        <source>Key mapping on</source>
        <translation>按键映射已开启</translation>
    </message>
    <message>
        <source>Key mapping off</source>
        <translation>按键映射已关闭</translation>
    </message>
</context>
<context>
    <name>KeyboardMapEditor</name>
    <message>
        <source>Add scheme</source>
        <translation>添加方案</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Key Preset</source>
        <translation>按键预设</translation>
    </message>
    <message>
        <source>Please Select Auxiliary Key</source>
        <translation>请选择辅助按键</translation>
    </message>
    <message>
        <source>Click</source>
        <translation>点击</translation>
    </message>
    <message>
        <source>keyboard walking</source>
        <translation>键盘行走</translation>
    </message>
    <message>
        <source>crosshair</source>
        <translation>准星</translation>
    </message>
    <message>
        <source>Key prompts</source>
        <translation>按键提示</translation>
    </message>
    <message>
        <source>Button transparency</source>
        <translation>按键透明度</translation>
    </message>
    <message>
        <source>Key size</source>
        <translation>按键大小</translation>
    </message>
    <message>
        <source>Key settings</source>
        <translation>按键设置</translation>
    </message>
    <message>
        <source>Show buttons when entering the game</source>
        <translation>进入游戏时显示按键</translation>
    </message>
    <message>
        <source>Show notes when entering the game</source>
        <translation>进入游戏时显示备注</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>重命名</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>分享</translation>
    </message>
    <message>
        <source>Create a copy</source>
        <translation>创建副本</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Not using the scheme</source>
        <translation>不使用方案</translation>
    </message>
    <message>
        <source>The sharing code has copied successfully</source>
        <translation>分享码已复制</translation>
    </message>
    <message>
        <source>The sharing code is %1, and can be sent to your friend to be uploaded for use</source>
        <translation>分享码为 %1，可发送给好友上传使用</translation>
    </message>
    <message>
        <source>Some keys of this scheme could not be read and were left out</source>
        <translation>此方案的部分按键无法读取，已略过</translation>
    </message>
</context>
<context>
    <name>KeyboardMapMgr</name>
    <message>
        <source>This Key Binding is Already in Use</source>
        <translation>该按键已被使用</translation>
    </message>
    <message>
        <source>The scheme could not be saved on this computer</source>
        <translation>无法在此电脑上保存方案</translation>
    </message>
    <message>
        <source>Operated successfully</source>
        <translation>操作成功</translation>
    </message>
    <message>
        <source>The scheme was kept on this computer but not saved on the service: %1</source>
        <translation>方案已保留在此电脑上，但未保存到服务：%1</translation>
    </message>
</context>
<context>
    <name>LoadingPage</name>
    <message>
        <source>Initialising</source>
        <translation>正在初始化</translation>
    </message>
</context>
<context>
    <name>MacroControl</name>
    <message>
        <source>Recording a macro (Ctrl+Alt+M stops)</source>
        <translation>正在录制宏（Ctrl+Alt+M 停止）</translation>
    </message>
    <message>
        <source>Nothing was recorded</source>
        <translation>没有录制任何内容</translation>
    </message>
    <message>
        <source>The macro could not be saved</source>
        <translation>无法保存宏</translation>
    </message>
    <message>
        <source>Macro &quot;%1&quot; saved</source>
        <translation>宏“%1”已保存</translation>
    </message>
    <message>
        <source>Macros need a running stream</source>
        <translation>宏需要正在运行的画面</translation>
    </message>
    <message>
        <source>Save the macro</source>
        <translation>保存宏</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>The macro could not be played</source>
        <translation>无法播放宏</translation>
    </message>
    <message>
        <source>Macro %1</source>
        <translation>宏 %1</translation>
    </message>
    <message>
        <source>Playing &quot;%1&quot; (Esc or any input stops)</source>
        <translation>正在播放“%1”（Esc 或任意输入停止）</translation>
    </message>
    <message>
        <source>Stop the macro (Ctrl+Alt+M)</source>
        <translation>停止录制宏（Ctrl+Alt+M）</translation>
    </message>
    <message>
        <source>Record a macro (Ctrl+Alt+M)</source>
        <translation>录制宏（Ctrl+Alt+M）</translation>
    </message>
    <message>
        <source>Stop the replay (Esc)</source>
        <translation>停止播放（Esc）</translation>
    </message>
    <message>
        <source>Play a macro (Ctrl+Alt+P)</source>
        <translation>播放宏（Ctrl+Alt+P）</translation>
    </message>
</context>
<context>
    <name>MacroPlayDialog</name>
    <message>
        <source>Loop until stopped</source>
        <translation>循环直到停止</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Play a macro</source>
        <translation>播放宏</translation>
    </message>
    <message>
        <source>Macro</source>
        <translation>宏</translation>
    </message>
    <message>
        <source>Times</source>
        <translation>次数</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>速度</translation>
    </message>
</context>
<context>
    <name>MainController</name>
    <message>
        <source>Volume up</source>
        <translation>音量加</translation>
    </message>
    <message>
        <source>Volume down</source>
        <translation>音量减</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>重启</translation>
    </message>
    <message>
        <source>Go back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Home page</source>
        <translation>主页</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>菜单</translation>
    </message>
    <message>
        <source>%1 (could not connect)</source>
        <translation>%1（无法连接）</translation>
    </message>
    <message>
        <source>Mute sound</source>
        <translation>静音</translation>
    </message>
    <message>
        <source>Record a macro (Ctrl+Alt+M)</source>
        <translation>录制宏（Ctrl+Alt+M）</translation>
    </message>
    <message>
        <source>Play a macro (Ctrl+Alt+P)</source>
        <translation>播放宏（Ctrl+Alt+P）</translation>
    </message>
</context>
<context>
    <name>DeviceSound</name>
    <message>
        <source>Mute sound</source>
        <translation>静音</translation>
    </message>
    <message>
        <source>Turn sound on</source>
        <translation>打开声音</translation>
    </message>
    <message>
        <source>No audio output: sound is off</source>
        <translation>没有音频输出：声音已关闭</translation>
    </message>
</context>
<context>
    <name>MenuBar</name>
    <message>
        <source>Home page</source>
        <translation>主页</translation>
    </message>
    <message>
        <source>Volume up</source>
        <translation>音量加</translation>
    </message>
    <message>
        <source>Volume down</source>
        <translation>音量减</translation>
    </message>
    <message>
        <source>Screen capture</source>
        <translation>截屏</translation>
    </message>
    <message>
        <source>Screen Rotate</source>
        <translation>屏幕旋转</translation>
    </message>
    <message>
        <source>Key editing</source>
        <translation>按键编辑</translation>
    </message>
    <message>
        <source>Apply Key Binding with One Click</source>
        <translation>一键应用按键映射</translation>
    </message>
    <message>
        <source>Mute sound</source>
        <translation>静音</translation>
    </message>
    <message>
        <source>Record screen (Ctrl+Alt+R)</source>
        <translation>录屏 (Ctrl+Alt+R)</translation>
    </message>
    <message>
        <source>Stop recording (Ctrl+Alt+R)</source>
        <translation>停止录屏 (Ctrl+Alt+R)</translation>
    </message>
    <message>
        <source>Record a macro (Ctrl+Alt+M)</source>
        <translation>录制宏（Ctrl+Alt+M）</translation>
    </message>
    <message>
        <source>Play a macro (Ctrl+Alt+P)</source>
        <translation>播放宏（Ctrl+Alt+P）</translation>
    </message>
    <message>
        <source>Play a macro (Ctrl+Alt+P)</source>
        <translation>播放宏（Ctrl+Alt+P）</translation>
        <source>Key mapping is on: switch it off (Ctrl+Alt+K)</source>
        <translation>按键映射已开启：点击关闭 (Ctrl+Alt+M)</translation>
    </message>
    <message>
        <source>Key mapping is off: switch it on (Ctrl+Alt+K)</source>
        <translation>按键映射已关闭：点击开启 (Ctrl+Alt+M)</translation>
    </message>
    <message>
        <source>Keyboard shortcuts (F1)</source>
        <translation>键盘快捷键 (F1)</translation>
    </message>
    <message>
        <source>More functions</source>
        <translation>更多功能</translation>
    </message>
</context>
<context>
    <name>RecordingControl</name>
    <message>
        <source>Recording needs a running stream</source>
        <translation>录屏需要正在播放的画面</translation>
    </message>
    <message>
        <source>The recording failed: %1</source>
        <translation>录屏失败：%1</translation>
    </message>
    <message>
        <source>Nothing was recorded</source>
        <translation>没有录到任何内容</translation>
    </message>
    <message>
        <source>Recording saved to %1</source>
        <translation>录屏已保存到 %1</translation>
    </message>
    <message>
        <source>Screen recording %1</source>
        <translation>屏幕录制 %1</translation>
    </message>
</context>
<context>
    <name>ReconnectWidget</name>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Reconnecting…</source>
        <translation>正在重新连接…</translation>
    </message>
    <message>
        <source>Connection lost %1 s ago</source>
        <translation>连接已中断 %1 秒</translation>
    </message>
    <message>
        <source>The device could not be reached</source>
        <translation>无法连接到该设备</translation>
    </message>
    <message>
        <source>Check the network connection, then try again.</source>
        <translation>请检查网络连接，然后重试。</translation>
    </message>
</context>
<context>
    <name>RemoveDeviceDialog</name>
    <message>
        <source>Are you sure to remove the device from the group?</source>
        <translation>确定要将该设备移出分组吗？</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
</context>
<context>
    <name>SaveGroupDialog</name>
    <message>
        <source>Change the name</source>
        <translation>修改名称</translation>
    </message>
    <message>
        <source>Group name</source>
        <translation>分组名称</translation>
    </message>
    <message>
        <source>Please enter group name</source>
        <translation>请输入分组名称</translation>
    </message>
    <message>
        <source>This is a temporary group. Do you want to save this group?</source>
        <translation>这是一个临时分组。是否保存该分组？</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>The name length should be greater than one character and less than 50 characters</source>
        <translation>名称长度应大于 1 个字符且小于 50 个字符</translation>
    </message>
    <message>
        <source>The group name cannot be only spaces</source>
        <translation>分组名称不能只包含空格</translation>
    </message>
</context>
<context>
    <name>SchemeFormat</name>
    <message>
        <source>This scheme is too large: a scheme holds at most %1 keys, with key names of up to %2 and notes of up to %3 characters</source>
        <translation>此方案过大：一个方案最多包含 %1 个按键，按键名称最多 %2 个字符，备注最多 %3 个字符</translation>
    </message>
</context>
<context>
    <name>ShareConfigDlg</name>
    <message>
        <source>Upload keyboard layout</source>
        <translation>上传键盘布局</translation>
    </message>
    <message>
        <source>Hints</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Enter your scheme sharing code</source>
        <translation>请输入方案分享码</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
</context>
<context>
    <name>SingleController</name>
    <message>
        <source>The service sent no connection for this device</source>
        <translation>服务未返回该设备的连接信息</translation>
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
        <translation>接收 %1 fps  %2 kbit/s</translation>
    </message>
    <message>
        <source>painted  %1 fps</source>
        <translation>绘制 %1 fps</translation>
    </message>
    <message>
        <source>round trip %1 ms  lag %2 ms</source>
        <translation>往返 %1 ms  滞后 %2 ms</translation>
    </message>
    <message>
        <source>device target %1 kbit/s</source>
        <translation>设备目标码率 %1 kbit/s</translation>
    </message>
    <message>
        <source>link %1 kbit/s  queue %2 ms  unsent %3 KiB</source>
        <translation>链路 %1 kbit/s  排队 %2 ms  未发送 %3 KiB</translation>
    </message>
    <message>
        <source>input to frame %1</source>
        <translation>输入到画面 %1</translation>
    </message>
    <message>
        <source>decode %1 ms  convert %2 ms</source>
        <translation>解码 %1 ms  转换 %2 ms</translation>
    </message>
    <message>
        <source>level %1  %2x%3</source>
        <translation>级别 %1  %2x%3</translation>
    </message>
    <message>
        <source>fixed</source>
        <translation>固定</translation>
    </message>
    <message>
        <source>reconnections %1</source>
        <translation>重连 %1 次</translation>
    </message>
</context>
<context>
    <name>StandbyWidget</name>
    <message>
        <source>Not operating for a long time, has entered standby mode</source>
        <translation>长时间未操作，已进入待机模式</translation>
    </message>
    <message>
        <source>(standby mode can reduce traffic consumption, and applications within the device will continue to run)</source>
        <translation>（待机模式可减少流量消耗，设备内的应用将继续运行）</translation>
    </message>
    <message>
        <source>Resume use</source>
        <translation>恢复使用</translation>
    </message>
    <message>
        <source>Exit device</source>
        <translation>退出设备</translation>
    </message>
    <message>
        <source>(After exiting the device, the application within the device will continue to run)</source>
        <translation>（退出设备后，设备内的应用将继续运行）</translation>
    </message>
</context>
<context>
    <name>SubControlPage</name>
    <message>
        <source>50/page</source>
        <translation>50条/页</translation>
    </message>
    <message>
        <source>Total %1</source>
        <translation>共 %1 台</translation>
    </message>
    <message>
        <source>Group control need to be more than 2 devices</source>
        <translation>群控需要 2 台以上设备</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>上一页</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>下一页</translation>
    </message>
</context>
<context>
    <name>SubController</name>
    <message>
        <source>%1d %2h %3min %4s</source>
        <translation>%1天 %2小时 %3分 %4秒</translation>
    </message>
    <message>
        <source>Monthly</source>
        <translation>包月</translation>
    </message>
    <message>
        <source>Weekly</source>
        <translation>按周</translation>
    </message>
    <message>
        <source>Daily</source>
        <translation>按天</translation>
    </message>
    <message>
        <source>Hourly</source>
        <translation>按小时</translation>
    </message>
    <message>
        <source>Yearly</source>
        <translation>包年</translation>
    </message>
    <message>
        <source>Trial</source>
        <translation>试用</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>免费</translation>
    </message>
    <message>
        <source>Set as master</source>
        <translation>设为主控</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>重启</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Single control</source>
        <translation>单控</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>正在连接</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>已连接</translation>
    </message>
    <message>
        <source>Reconnecting</source>
        <translation>正在重新连接</translation>
    </message>
    <message>
        <source>No new picture</source>
        <translation>没有新画面</translation>
    </message>
    <message>
        <source>Could not connect</source>
        <translation>无法连接</translation>
    </message>
    <message>
        <source>Remaining time</source>
        <translation>剩余时间</translation>
    </message>
</context>
<context>
    <name>ScreenCapture</name>
    <message>
        <source>Save File</source>
        <translation>保存文件</translation>
    </message>
    <message>
        <source>Image(*.jpg *.png)</source>
        <translation>图片(*.jpg *.png)</translation>
    </message>
    <message>
        <source>Screenshot saved: %1</source>
        <translation>截图已保存：%1</translation>
    </message>
    <message>
        <source>The screenshot could not be saved</source>
        <translation>无法保存截图</translation>
    </message>
    <message>
        <source>Screenshot %1</source>
        <translation>截图 %1</translation>
    </message>
</context>
<context>
    <name>GroupFileSend</name>
    <message>
        <source>removed from the group</source>
        <translation>已从群组中移除</translation>
    </message>
    <message>
        <source>Files are still being sent to the group; drop again when they are done</source>
        <translation>文件仍在发送到群组；完成后再拖放</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>not connected, or it takes no files</source>
        <translation>未连接，或不接收文件</translation>
    </message>
    <message>
        <source>the name of %1 is too long for the phone</source>
        <translation>%1 的名称对手机来说太长</translation>
    </message>
    <message>
        <source>%1 cannot be read</source>
        <translation>无法读取 %1</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>已取消</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 个文件</translation>
    </message>
    <message>
        <source>Sent %1 to %2 of %3 devices</source>
        <translation>已将 %1 发送到 %2/%3 台设备</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>还有 %1 台</translation>
    </message>
</context>
<context>
    <name>ShortcutsDialog</name>
    <message>
        <source>Show this list of keyboard shortcuts</source>
        <translation>显示本快捷键列表</translation>
    </message>
    <message>
        <source>Full screen on and off</source>
        <translation>进入或退出全屏</translation>
    </message>
    <message>
        <source>Take a screenshot</source>
        <translation>截图</translation>
    </message>
    <message>
        <source>Start and stop recording the screen</source>
        <translation>开始或停止录屏</translation>
    </message>
    <message>
        <source>Show and hide the stream statistics</source>
        <translation>显示或隐藏串流统计</translation>
    </message>
    <message>
        <source>Paste the computer's clipboard text on the phone</source>
        <translation>把电脑剪贴板的文字粘贴到手机</translation>
    </message>
    <message>
        <source>Switch key mapping off and on</source>
        <translation>关闭或开启按键映射</translation>
    </message>
    <message>
        <source>Record a macro, and stop recording</source>
        <translation>录制宏，再次按下停止录制</translation>
    </message>
    <message>
        <source>Play a macro</source>
        <translation>播放宏</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>键盘快捷键</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>KaTitleBarBase</name>
    <message>
        <source>Minimise</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Maximise</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>还原</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>KaAuxiliaryKey</name>
    <message>
        <source>Delete the key</source>
        <translation>删除按键</translation>
    </message>
    <message>
        <source>Add a note</source>
        <translation>添加备注</translation>
    </message>
</context>
</TS>
