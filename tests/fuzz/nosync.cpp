// Each save of a settings file flushes it to the disk (Qt's QSaveFile, a kept file and its folder):
// on a disk that is most of a fuzzing round. Durability is not what is searched here.
extern "C" int fsync(int)
{
    return 0;
}
extern "C" int fdatasync(int)
{
    return 0;
}
