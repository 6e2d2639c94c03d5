<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>ColorVisionDlg</name>
    <message>
        <source>%1 / %2 records</source>
        <translation>%1 / %2 registros</translation>
    </message>
    <message>
        <source>%1 matching records</source>
        <translation>%1 registros coincidentes</translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation>(sin nombre)</translation>
    </message>
    <message>
        <source>Abnormal only</source>
        <translation>Solo anómalos</translation>
    </message>
    <message>
        <source>All test results are recorded.</source>
        <translation>Se registran todos los resultados.</translation>
    </message>
    <message>
        <source>Birth date</source>
        <translation>Nacimiento</translation>
    </message>
    <message>
        <source>Can't tell</source>
        <translation>No lo sé</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Circle</source>
        <translation>Círculo</translation>
    </message>
    <message>
        <source>Circle triangle</source>
        <translation>Círculo y triángulo</translation>
    </message>
    <message>
        <source>Color Vision Deficiency</source>
        <translation>Daltonismo</translation>
    </message>
    <message>
        <source>Color Vision Test</source>
        <translation>Prueba de visión del color</translation>
    </message>
    <message>
        <source>Color vision config not available</source>
        <translation>Configuración de visión del color no disponible</translation>
    </message>
    <message>
        <source>Conclusion</source>
        <translation>Conclusión</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>Delete Records</source>
        <translation>Eliminar registros</translation>
    </message>
    <message>
        <source>Delete the selected %1 record(s)?</source>
        <translation>¿Eliminar los %1 registros seleccionados?</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Failed to update records.</source>
        <translation>No se pudieron actualizar los registros.</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Mujer</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Terminar</translation>
    </message>
    <message>
        <source>For reference only, not a medical diagnosis.</source>
        <translation>Solo orientativo, no es un diagnóstico médico.</translation>
    </message>
    <message>
        <source>Image load failed</source>
        <translation>No se pudo cargar la imagen</translation>
    </message>
    <message>
        <source>Item %1</source>
        <translation>Lámina %1</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>Hombre</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>No records</source>
        <translation>Sin registros</translation>
    </message>
    <message>
        <source>Normal Color Vision</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Not answered</source>
        <translation>Sin respuesta</translation>
    </message>
    <message>
        <source>Nothing</source>
        <translation>Nada</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Please select records to delete.</source>
        <translation>Seleccione los registros que desea eliminar.</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Anterior</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Registros</translation>
    </message>
    <message>
        <source>Records reached the limit of %1.
Please clear old records in History.</source>
        <translation>Los registros alcanzaron el límite de %1.
Elimine registros antiguos en el historial.</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Reiniciar</translation>
    </message>
    <message>
        <source>Return</source>
        <translation>Volver</translation>
    </message>
    <message>
        <source>Scissors circle</source>
        <translation>Tijeras y círculo</translation>
    </message>
    <message>
        <source>Search name / date</source>
        <translation>Buscar nombre / fecha</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Todos</translation>
    </message>
    <message>
        <source>Sex</source>
        <translation>Sexo</translation>
    </message>
    <message>
        <source>Square</source>
        <translation>Cuadrado</translation>
    </message>
    <message>
        <source>Square Triangle</source>
        <translation>Cuadrado y triángulo</translation>
    </message>
    <message>
        <source>Storage Full</source>
        <translation>Almacenamiento lleno</translation>
    </message>
    <message>
        <source>Teapot</source>
        <translation>Tetera</translation>
    </message>
    <message>
        <source>Test Records</source>
        <translation>Registros de pruebas</translation>
    </message>
    <message>
        <source>Test time</source>
        <translation>Fecha de prueba</translation>
    </message>
    <message>
        <source>Total %1  Correct %2  Wrong %3</source>
        <translation>Total %1  Correctas %2  Erróneas %3</translation>
    </message>
    <message>
        <source>Triangle</source>
        <translation>Triángulo</translation>
    </message>
    <message>
        <source>What figure do you see?</source>
        <translation>¿Qué figura ve?</translation>
    </message>
    <message>
        <source>What number do you see?</source>
        <translation>¿Qué número ve?</translation>
    </message>
    <message>
        <source>Wrong items:</source>
        <translation>Láminas erróneas:</translation>
    </message>
</context>
</TS>
