<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>QObject</name>
    <message>
        <source>Printer not connected</source>
        <translation>Impresora no conectada</translation>
    </message>
    <message>
        <source>Printer not ready</source>
        <translation>Impresora no lista</translation>
    </message>
    <message>
        <source>Print failed, please retry</source>
        <translation>Error de impresión, reintente</translation>
    </message>
    <message>
        <source>Connection test failed</source>
        <translation>Error en prueba de conexión</translation>
    </message>
</context>
<context>
    <name>WiFiPrinterService</name>
    <message>
        <source>Print successful</source>
        <translation>Impresión exitosa</translation>
    </message>
    <message>
        <source>Print failed with unknown error</source>
        <translation>Impresión falló con error desconocido</translation>
    </message>
    <message>
        <source>Print request timeout</source>
        <translation>Tiempo de espera de solicitud de impresión agotado</translation>
    </message>
    <message>
        <source>Invalid server response (JSON parse error)</source>
        <translation>Respuesta del servidor inválida (error de análisis JSON)</translation>
    </message>
    <message>
        <source>Invalid server response format</source>
        <translation>Formato de respuesta del servidor inválido</translation>
    </message>
    <message>
        <source>Invalid server response (missing code)</source>
        <translation>Respuesta del servidor inválida (falta código)</translation>
    </message>
    <message>
        <source>Cloud printer is not configured</source>
        <translation>La impresora en la nube no está configurada</translation>
    </message>
</context>
<context>
    <name>BtPrinterManager</name>
    <message>
        <source>Bluetooth scan failed</source>
        <translation>Error al escanear Bluetooth</translation>
    </message>
    <message>
        <source>Please wait...</source>
        <translation>Por favor espere...</translation>
    </message>
    <message>
        <source>Invalid device</source>
        <translation>Dispositivo inválido</translation>
    </message>
    <message>
        <source>Pairing failed</source>
        <translation>Error al emparejar</translation>
    </message>
    <message>
        <source>Connection failed</source>
        <translation>Error de conexión</translation>
    </message>
</context>
</TS>
