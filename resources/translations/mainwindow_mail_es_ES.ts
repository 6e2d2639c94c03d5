<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>MainDialog</name>
    <message>
        <source>Email is being sent, please wait</source>
        <translation>Enviando el correo, espere por favor</translation>
    </message>
    <message>
        <source>Email sending feature is not enabled, please enable it in settings</source>
        <translation>El envío de correo no está activado; actívelo en la configuración</translation>
    </message>
    <message>
        <source>Recipient email address is not set, please configure it in settings</source>
        <translation>No se ha configurado el correo del destinatario; configúrelo en la configuración</translation>
    </message>
    <message>
        <source>Invalid Email</source>
        <translation>Correo no válido</translation>
    </message>
    <message>
        <source>Please enter a valid email address in settings</source>
        <translation>Introduzca una dirección de correo válida en la configuración</translation>
    </message>
    <message>
        <source>Please enter a valid email address</source>
        <translation>Introduzca una dirección de correo válida</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Failed to generate PDF report</source>
        <translation>No se pudo generar el informe PDF</translation>
    </message>
    <message>
        <source>Test results have been sent to your email</source>
        <translation>Los resultados se han enviado a su correo</translation>
    </message>
    <message>
        <source>Email sending failed: %1</source>
        <translation>Error al enviar el correo: %1</translation>
    </message>
    <message>
        <source>Email not sent:
%1</source>
        <translation>Correo no enviado:
%1</translation>
    </message>
    <message>
        <source>Emails not sent:
%1</source>
        <translation>Correos no enviados:
%1</translation>
    </message>
    <message>
        <source>Please select records to send</source>
        <translation>Seleccione los registros que desea enviar</translation>
    </message>
    <message>
        <source>No test records found for the following users:
%1</source>
        <translation>No se encontraron registros de prueba para los siguientes usuarios:
%1</translation>
    </message>
    <message>
        <source>Please enter recipient email address</source>
        <translation>Introduzca la dirección de correo del destinatario</translation>
    </message>
    <message>
        <source>Partial failure</source>
        <translation>Fallo parcial</translation>
    </message>
    <message>
        <source>Sent %1 records successfully, %2 failed
Failed records: %3
%4</source>
        <translation>Se enviaron %1 registros correctamente, %2 fallaron
Registros fallidos: %3
%4</translation>
    </message>
    <message>
        <source>Successfully sent %1 records</source>
        <translation>Se enviaron %1 registros correctamente</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_mail.cpp"/>
        <source>Info</source>
        <translation>Información</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_mail.cpp"/>
        <source>Success</source>
        <translation>Éxito</translation>
    </message>
    <message>
        <source>Not confirmed</source>
        <translation>Sin confirmar</translation>
    </message>
    <message>
        <source>The mail server did not confirm the mail of %1 records; it may still arrive. Check the mailbox before sending them again.
Records: %2</source>
        <translation>El servidor de correo no confirmó el correo de %1 registros; puede que aún llegue. Revise el buzón antes de volver a enviarlos.
Registros: %2</translation>
    </message>
    <message numerus="yes">
        <source> and %n more</source>
        <translation>
            <numerusform> y %n más</numerusform>
            <numerusform> y %n más</numerusform>
        </translation>
    </message>
</context>
</TS>
