<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>KaMainWindow</name>
    <message>
        <source>The update could not be verified, so nothing was installed.</source>
        <translation>无法验证此更新，因此未安装任何内容。</translation>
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
        <source>%1 of %2, %3/s</source>
        <translation>%1 / %2，%3/秒</translation>
    </message>
    <message>
        <source>%1, %2/s</source>
        <translation>%1，%2/秒</translation>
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
</context>
<context>
    <name>SingleController</name>
    <message>
        <source>The service sent no connection for this device</source>
        <translation>服务未返回该设备的连接信息</translation>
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
    <name>VideoView</name>
    <message>
        <source>Screen capture</source>
        <translation>截屏</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>保存文件</translation>
    </message>
    <message>
        <source>Image(*.jpg *.png)</source>
        <translation>图片(*.jpg *.png)</translation>
    </message>
</context>
</TS>
