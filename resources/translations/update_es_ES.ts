<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>MainDialog</name>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Checking for updates...</source>
        <translation>Buscando actualizaciones...</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Current version is up to date</source>
        <translation>La versión actual está actualizada</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>New version: %1
Update now?</source>
        <translation>Nueva versión: %1
¿Actualizar ahora?</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Update failed, please try again later</source>
        <translation>La actualización falló, inténtelo más tarde</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Update complete, restarting...</source>
        <translation>Actualización completa, reiniciando...</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Network error</source>
        <translation>Error de red</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Cancel Download?</source>
        <translation>¿Cancelar descarga?</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Download cancelled</source>
        <translation>Descarga cancelada</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_update.cpp"/>
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
</context>
<context>
    <name>FirmwareUpgrader</name>
    <message>
        <location filename="../../network/firmwareupgrader.cpp"/>
        <source>New version available: %1</source>
        <translation>Nueva versión disponible: %1</translation>
    </message>
    <message>
        <location filename="../../network/firmwareupgrader.cpp"/>
        <source>Current version is up to date</source>
        <translation>La versión actual está actualizada</translation>
    </message>
</context>
<context>
    <name>QNetworkReplyHttpImpl</name>
    <message>
        <location filename="../../network/firmwareupgrader.cpp"/>
        <source>Operation canceled</source>
        <translation>Operación cancelada</translation>
    </message>
</context>
</TS>
