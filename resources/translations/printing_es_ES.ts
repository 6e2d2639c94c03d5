<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>BluetoothPrinterService</name>
    <message>
        <location filename="../../printing/bluetoothprinterservice.cpp" line="+147"/>
        <source>The printer could not be saved in the settings. The previous printer stays in effect.</source>
        <translation>No se pudo guardar la impresora en la configuración. La impresora anterior sigue vigente.</translation>
    </message>
</context>
<context>
    <name>BtPrinterManager</name>
    <message>
        <location filename="../../printing/btprintermanager.cpp" line="+181"/>
        <location line="+178"/>
        <source>Bluetooth scan failed</source>
        <translation>Error al escanear Bluetooth</translation>
    </message>
    <message>
        <location filename="../../printing/bluetoothprinterservice.cpp" line="-37"/>
        <location filename="../../printing/btprintermanager.cpp" line="+12"/>
        <source>Please wait...</source>
        <translation>Por favor espere...</translation>
    </message>
    <message>
        <location filename="../../printing/btprintermanager.cpp" line="+10"/>
        <source>Invalid device</source>
        <translation>Dispositivo inválido</translation>
    </message>
    <message>
        <location line="+103"/>
        <location line="+17"/>
        <source>Pairing failed</source>
        <translation>Error al emparejar</translation>
    </message>
    <message>
        <location line="+7"/>
        <location line="+19"/>
        <location line="+18"/>
        <location line="+46"/>
        <source>Connection failed</source>
        <translation>Error de conexión</translation>
    </message>
</context>
<context>
    <name>QHttpNetworkConnection</name>
    <message>
        <location filename="../../printing/wifiprinterservice.cpp" line="+367"/>
        <source>Connection closed</source>
        <translation>Conexión cerrada</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../../printing/bluetoothprinter.cpp" line="+73"/>
        <source>Printer not connected</source>
        <translation>Impresora no conectada</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Printer not ready</source>
        <translation>Impresora no lista</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>Sent to the printer; it may still be printing</source>
        <translation>Enviado a la impresora; puede que aún esté imprimiendo</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Printing stopped part-way; the printout may be incomplete</source>
        <translation>La impresión se detuvo a mitad; puede que esté incompleta</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Print failed, please retry</source>
        <translation>Error de impresión, reintente</translation>
    </message>
    <message>
        <location filename="../../printing/bluetoothprinterservice.cpp" line="+96"/>
        <source>Connection test failed</source>
        <translation>Error en prueba de conexión</translation>
    </message>
</context>
<context>
    <name>WiFiPrinterService</name>
    <message>
        <location filename="../../printing/wifiprinterservice.cpp" line="+42"/>
        <source>Print successful</source>
        <translation>Impresión exitosa</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Print failed with unknown error</source>
        <translation>Impresión falló con error desconocido</translation>
    </message>
    <message>
        <location line="-92"/>
        <source>Print request timeout</source>
        <translation>Tiempo de espera de solicitud de impresión agotado</translation>
    </message>
    <message>
        <location line="+63"/>
        <source>Invalid server response (JSON parse error)</source>
        <translation>Respuesta del servidor inválida (error de análisis JSON)</translation>
    </message>
    <message>
        <location line="-25"/>
        <location line="+30"/>
        <location line="+15"/>
        <source>Invalid server response format</source>
        <translation>Formato de respuesta del servidor inválido</translation>
    </message>
    <message>
        <location line="-9"/>
        <source>Invalid server response (missing code)</source>
        <translation>Respuesta del servidor inválida (falta código)</translation>
    </message>
    <message>
        <location line="-154"/>
        <source>Cloud printer is not configured</source>
        <translation>La impresora en la nube no está configurada</translation>
    </message>
</context>
</TS>
