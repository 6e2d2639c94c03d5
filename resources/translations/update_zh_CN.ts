<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainDialog</name>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Checking for updates...</source>
        <translation>正在检查更新...</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Current version is up to date</source>
        <translation>当前版本已是最新</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>New version: %1
Update now?</source>
        <translation>新版本：%1
立即更新？</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Update failed, please try again later</source>
        <translation>更新失败，请稍后重试</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Update complete, restarting...</source>
        <translation>更新完成，正在重启...</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Network error</source>
        <translation>网络错误</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Cancel Download?</source>
        <translation>取消下载？</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Download cancelled</source>
        <translation>下载已取消</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Continue</source>
        <translation>继续</translation>
    </message>
</context>
<context>
    <name>FirmwareUpgrader</name>
    <message>
        <location filename="../../network/firmwareupgrader.cpp"/>
        <source>New version available: %1</source>
        <translation>有新版本可用：%1</translation>
    </message>
    <message>
        <location filename="../../network/firmwareupgrader.cpp"/>
        <source>Current version is up to date</source>
        <translation>当前版本已是最新</translation>
    </message>
</context>
<context>
    <name>QNetworkReplyHttpImpl</name>
    <message>
        <location filename="../../network/firmwareupgrader.cpp"/>
        <source>Operation canceled</source>
        <translation>操作已取消</translation>
    </message>
</context>
</TS>
